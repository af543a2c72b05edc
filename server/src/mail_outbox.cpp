/*
 * Turns a MailMessage into RFC 5322 text and stores each message as a new .eml file in a folder.
 * send builds the file name and Message-ID from the time and the first 16 characters of a
 * generated token, then formats the text. Under the outbox mutex it writes the text to a hidden
 * .tmp name and renames it.
 */
#include "mail_outbox.h"

#include <ctime>
#include <fstream>
#include <stdexcept>

#include "tokens.h"

namespace pelora::account_service {

namespace {

std::string rfc5322Date(std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm utc{};
    // The fixed "+0000" is correct because gmtime_r breaks the time down in UTC.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

// Header values come from validated addresses and fixed texts; a line break
// in one would start a new header, so refuse rather than pass it through.
const std::string& headerValue(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw std::invalid_argument("mail header value contains a line break");
    }
    return value;
}

}  // namespace

std::string formatRfc5322(const MailMessage& message, std::int64_t nowMs,
                          const std::string& messageId) {
    std::string text;
    text += "Date: " + rfc5322Date(nowMs) + "\r\n";
    text += "From: " + headerValue(message.from) + "\r\n";
    text += "To: " + headerValue(message.to) + "\r\n";
    text += "Subject: " + headerValue(message.subject) + "\r\n";
    text += "Message-ID: <" + headerValue(messageId) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    // Line ends become CRLF: "\n" turns into "\r\n" and every "\r" is dropped, so "a\r\nb" and
    // "a\nb" both give "a\r\nb".
    for (char c : message.body) {
        if (c == '\n') {
            text += "\r\n";
        } else if (c != '\r') {
            text += c;
        }
    }
    // A final line break is added when the body lacks one; an empty body leaves the text ending at
    // the blank line after the headers.
    if (!message.body.empty() && message.body.back() != '\n') text += "\r\n";
    return text;
}

MailOutbox::MailOutbox(std::filesystem::path directory) : _directory(std::move(directory)) {
    std::filesystem::create_directories(_directory);
}

std::filesystem::path MailOutbox::send(const MailMessage& message, std::int64_t nowMs) {
    const auto id = generateToken().substr(0, 16);
    // If from has no "@", find gives npos and npos + 1 wraps to 0, so the whole address is used as
    // the domain.
    const auto domain = message.from.substr(message.from.find('@') + 1);
    const auto text =
        formatRfc5322(message, nowMs, std::to_string(nowMs) + "." + id + "@" + domain);
    const auto name = std::to_string(nowMs) + "-" + id;
    const auto finalPath = _directory / (name + ".eml");
    const auto tempPath = _directory / ("." + name + ".tmp");
    std::lock_guard lock(_mutex);
    {
        std::ofstream out(tempPath, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("cannot write mail to " + tempPath.string());
    }
    // A rename within one folder replaces the target in one step, so readers see no file or the
    // whole message; a failing rename throws and leaves the .tmp file behind.
    std::filesystem::rename(tempPath, finalPath);
    return finalPath;
}

}  // namespace pelora::account_service
