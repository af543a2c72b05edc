#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>

#include "net/api_result.h"
#include "net/http_client.h"
#include "net/model/api_response.h"
#include "net/model/user_bean.h"

namespace pelora::net {

// The account operations of the service. Credentials go in the query, tokens
// in headers; no request has a body. Every envelope is returned whatever its
// code; a body of the wrong shape fails with DecodingError, HTTP failures with
// HttpError.
class UserService {
public:
    UserService(std::shared_ptr<HttpClient> client, QString baseUrl);

    // POST /app/user/login?email=..&password=..
    QCoro::Task<ApiResult<UserBean>> login(QString email, QString password);
    // POST /app/user/register?email=..&nickname=..&password=..
    QCoro::Task<ApiResponse<QJsonValue>> registerUser(QString email, QString nickname,
                                                      QString password);
    // GET /app/user/mail?email=..
    QCoro::Task<ApiResponse<QJsonValue>> sendPasswordResetEmail(QString email);
    // POST /app/user/refresh with the header "refresh_token" (left out without a token).
    QCoro::Task<ApiResult<QJsonValue>> refreshToken(std::optional<QString> refreshToken);

private:
    std::shared_ptr<HttpClient> _client;
    QString _baseUrl;
};

}  // namespace pelora::net
