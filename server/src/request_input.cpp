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
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinForLength[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string requiredParam(const httplib::Request& request, const char* name,
                          std::size_t maxBytes) {
    const auto count = request.get_param_value_count(name);
    if (count == 0) throw ApiError::badRequest(std::string("Missing parameter \"") + name + "\"");
    if (count > 1) {
        throw ApiError::badRequest(std::string("Parameter \"") + name + "\" is given more than once");
    }
    auto value = request.get_param_value(name);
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
    for (char c : path.substr(0, 200)) safe += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (path.size() > 200) safe += "...";
    return safe;
}

}  // namespace pelora::account_service
