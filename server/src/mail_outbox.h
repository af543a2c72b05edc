#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace pelora::account_service {

struct MailMessage {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;  // plain text, lines separated by "\n"
};

// Writes each mail as one RFC 5322 file (CRLF line ends, .eml) into a folder,
// in place of a mail server. Files appear whole: written to a temporary name,
// then renamed.
class MailOutbox {
public:
    explicit MailOutbox(std::filesystem::path directory);

    // Returns the path of the new file.
    std::filesystem::path send(const MailMessage& message, std::int64_t nowMs);

private:
    std::filesystem::path _directory;
    std::mutex _mutex;
};

// The text of a message as an RFC 5322 file.
std::string formatRfc5322(const MailMessage& message, std::int64_t nowMs,
                          const std::string& messageId);

}  // namespace pelora::account_service
