/*
 * Turns query text into a WqlQuery by moving one Reader cursor through it in a fixed order:
 * SELECT, *, FROM, a class name, then optionally WHERE and Prop = value pairs joined by AND. Each
 * Reader step skips leading whitespace and moves forward only when it succeeds, so parseWql simply
 * gives nullopt at the first step that fails. For example, "select * from Win32_DiskDrive where
 * Index = 0 and MediaType = 'Fixed'" gives class Win32_DiskDrive with the conditions (Index, "0")
 * and (MediaType, "Fixed").
 */
#include "sysinfo/wbem/wql.h"

namespace pelora::sysinfo::wbem {

namespace {

// Only ASCII A to Z are folded, so letters outside ASCII compare exactly.
char16_t lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// A cursor over the query text.
class Reader {
public:
    explicit Reader(std::u16string_view text) : _text(text) {}

    void skipSpace() {
        while (_pos < _text.size() && isSpace(_text[_pos])) ++_pos;
    }
    bool atEnd() {
        skipSpace();
        return _pos == _text.size();
    }
    // A keyword must stand on its own: "FROMX" is not "FROM".
    bool keyword(std::u16string_view word) {
        skipSpace();
        // _pos never passes the end, so the subtraction cannot wrap; it keeps substr within the
        // text.
        if (_text.size() - _pos < word.size()) return false;
        if (!equalsIgnoringCase(_text.substr(_pos, word.size()), word)) return false;
        const std::size_t end = _pos + word.size();
        // The boundary test applies only to words that end in a name character. "Prop=5" reads "="
        // and then the value "5", and "SELECT*FROM" is accepted, but "FROMX" fails.
        if (end < _text.size() && isNameChar(_text[end]) && isNameChar(word.back())) return false;
        _pos = end;
        return true;
    }
    std::optional<std::u16string> name() {
        skipSpace();
        const std::size_t start = _pos;
        while (_pos < _text.size() && isNameChar(_text[_pos])) ++_pos;
        // An empty name is a failure, so "SELECT * FROM " with nothing after it gives nullopt.
        if (_pos == start) return std::nullopt;
        return std::u16string(_text.substr(start, _pos - start));
    }
    // A quoted string ('..' or "..") or a bare literal (number, TRUE, ...).
    std::optional<std::u16string> value() {
        skipSpace();
        if (_pos == _text.size()) return std::nullopt;
        const char16_t quote = _text[_pos];
        // There are no escapes: the first matching quote closes the value, and the other quote
        // character may appear inside it.
        if (quote == u'"' || quote == u'\'') {
            const std::size_t close = _text.find(quote, _pos + 1);
            if (close == std::u16string_view::npos) return std::nullopt;
            std::u16string v(_text.substr(_pos + 1, close - _pos - 1));
            _pos = close + 1;
            return v;
        }
        // A bare literal uses name characters only, so "-1" fails here, and "1.5" stops at "." and
        // then fails the AND or end-of-text check.
        return name();
    }

private:
    std::u16string_view _text;
    std::size_t _pos = 0;
};

}  // namespace

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<WqlQuery> parseWql(std::u16string_view text) {
    Reader r(text);
    if (!r.keyword(u"SELECT") || !r.keyword(u"*") || !r.keyword(u"FROM")) return std::nullopt;
    WqlQuery query;
    auto className = r.name();
    if (!className) return std::nullopt;
    query.className = std::move(*className);
    // Without WHERE, any trailing text makes the whole query invalid.
    if (r.atEnd()) return query;
    if (!r.keyword(u"WHERE")) return std::nullopt;
    do {
        auto property = r.name();
        if (!property || !r.keyword(u"=")) return std::nullopt;
        auto value = r.value();
        if (!value) return std::nullopt;
        query.conditions.push_back({std::move(*property), std::move(*value)});
    } while (r.keyword(u"AND"));
    // Anything left over, such as "OR x = 1", rejects the query instead of dropping the rest.
    if (!r.atEnd()) return std::nullopt;
    return query;
}

}  // namespace pelora::sysinfo::wbem
