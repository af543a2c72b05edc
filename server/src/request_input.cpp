/*
 * Reads request input defensively. It has a strict UTF-8 check and a parser that splits the URL
 * query into decoded pairs. required() refuses missing, repeated, oversized or non-UTF-8
 * parameters, tokenHeader() checks token headers, and loggablePath() makes a path printable for
 * logs. Bad input throws ApiError::badRequest.
 */
#include "request_input.h"

#include "api_error.h"
#include "tokens.h"

namespace pelora::account_service {

namespace {
constexpr std::size_t kMaxTokenHeaderBytes = 512;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t codePoint;
        // The lead byte sets the sequence length and its payload bits; a stray continuation byte
        // (0x80–0xBF) or a lead from 0xF8 up matches no branch and is refused.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, which must lie inside the text.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // This table, indexed by extra, refuses overlong forms: C0 80 decodes to 0, below 0x80.
        // The check after it also refuses surrogates such as ED A0 80 (0xD800) and anything past
        // 0x10FFFF.
        static constexpr std::uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinForLength[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Two hex digits must follow "%", so a trailing "%4" or "%zz" throws, while "%2B"
            // yields "+" and i skips past both digits.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
            if (low < 0) throw ApiError::badRequest("The query has a malformed percent escape");
            // Any byte can come out here, NUL included; UTF-8 is checked later, per value, in
            // required().
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

FormQuery::FormQuery(const httplib::Request& request) {
    const auto question = request.target.find('?');
    if (question == std::string::npos) return;
    std::string_view query(request.target);
    query.remove_prefix(question + 1);
    // Everything after "#" is dropped; empty pairs from "&&" are skipped, and a name without "="
    // gets an empty value.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            _params.emplace(formDecode(pair.substr(0, eq)), eq == std::string_view::npos
                                                                ? std::string()
                                                                : formDecode(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

std::string FormQuery::required(const char* name, std::size_t maxBytes) const {
    const auto count = _params.count(name);
    if (count == 0) throw ApiError::badRequest(std::string("Missing parameter \"") + name + "\"");
    if (count > 1) {
        throw ApiError::badRequest(std::string("Parameter \"") + name +
                                   "\" is given more than once");
    }
    auto value = _params.find(name)->second;
    // The limit counts decoded bytes, so "%41" counts as one byte.
    if (value.size() > maxBytes) {
        throw ApiError::badRequest(std::string("Parameter \"") + name + "\" is longer than " +
                                   std::to_string(maxBytes) + " bytes");
    }
    if (!isValidUtf8(value)) {
        throw ApiError::badRequest(std::string("Parameter \"") + name + "\" is not UTF-8 text");
    }
    return value;
}

std::string tokenHeader(const httplib::Request& request, const char* name) {
    const auto count = request.get_header_value_count(name);
    // An absent header and an empty one both return an empty string, so a caller cannot tell them
    // apart.
    if (count == 0) return {};
    if (count > 1) {
        throw ApiError::badRequest(std::string("Header \"") + name + "\" is given more than once");
    }
    auto value = request.get_header_value(name);
    if (value.empty()) return value;
    if (value.size() > kMaxTokenHeaderBytes || !looksLikeToken(value)) {
        throw ApiError::badRequest(std::string("Header \"") + name +
                                   "\" must carry the bare token, without a scheme word");
    }
    return value;
}

std::string loggablePath(std::string_view path) {
    std::string safe;
    // Only printable ASCII passes; control bytes and every byte from 0x7F up become "?", so a path
    // cannot put line breaks or escape codes into a log, and past 200 bytes it is cut and marked
    // with "...".
    for (char c : path.substr(0, 200)) safe += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (path.size() > 200) safe += "...";
    return safe;
}

}  // namespace pelora::account_service
