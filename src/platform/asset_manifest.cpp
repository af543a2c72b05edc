#include "platform/asset_manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace pelora::platform {
namespace {

// Walks a text that QJsonDocument has already accepted as a JSON object, so
// the scanner can rely on its structure and only has to find member names.
class KeyScanner {
public:
    explicit KeyScanner(const QByteArray& json) : _json(json) {}

    QStringList keys() {
        QStringList result;
        QSet<QString> seen;
        skipSpace();
        ++_pos;  // '{'
        skipSpace();
        while (_pos < _json.size() && _json[_pos] != '}') {
            const QString key = decodeString(takeString());
            if (!seen.contains(key)) {
                seen.insert(key);
                result.append(key);
            }
            skipSpace();
            ++_pos;  // ':'
            skipSpace();
            skipValue();
            skipSpace();
            if (_pos < _json.size() && _json[_pos] == ',') {
                ++_pos;
                skipSpace();
            }
        }
        return result;
    }

private:
    void skipSpace() {
        while (_pos < _json.size() && (_json[_pos] == ' ' || _json[_pos] == '\t' ||
                                       _json[_pos] == '\n' || _json[_pos] == '\r')) {
            ++_pos;
        }
    }

    // Returns the string token at the cursor, quotes included.
    QByteArray takeString() {
        const qsizetype start = _pos++;
        while (_pos < _json.size() && _json[_pos] != '"') {
            _pos += _json[_pos] == '\\' ? 2 : 1;
        }
        ++_pos;  // closing quote
        return _json.mid(start, _pos - start);
    }

    static QString decodeString(const QByteArray& token) {
        // Escapes (\uXXXX, surrogate pairs, ...) are decoded by Qt's own parser.
        return QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
    }

    void skipValue() {
        int depth = 0;
        while (_pos < _json.size()) {
            const char c = _json[_pos];
            if (c == '"') {
                takeString();
                if (depth == 0) {
                    return;
                }
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    return;  // end of the enclosing object
                }
                --depth;
                if (depth == 0) {
                    ++_pos;
                    return;
                }
            } else if (c == ',' && depth == 0) {
                return;
            }
            ++_pos;
        }
    }

    const QByteArray& _json;
    qsizetype _pos = 0;
};

}  // namespace

std::optional<QStringList> assetManifestKeys(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return KeyScanner(json).keys();
}

}  // namespace pelora::platform
