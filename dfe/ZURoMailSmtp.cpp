/*
 * Sends mail over SMTP in two stages. In Login, libcurl connects, sets up TLS and authenticates,
 * while its debug stream is read to learn the server's replies and capabilities. After that
 * libcurl only carries bytes, and this code writes the commands and reads the replies itself. The
 * calls go in the order Login, MailFrom, MailTo for each recipient, MailData, Logout. ResultCode
 * and ResultString hold the server's last reply, ErrorCode and ErrorText a failure of the
 * connection.
 */
#include "ZURoMailSmtp.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "ZURoText.h"

namespace
{

// Sets up libcurl once for the whole process, however many clients are created and from whichever
// threads; the others wait until the first call is done.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "250-SIZE" announces more lines, "250 OK" or a bare "250" ends the reply. Callers rely on the
// three digits checked here when they pass them to std::stoi.
bool isFinalReplyLine(const std::string& line)
{
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) &&
           std::isdigit(static_cast<unsigned char>(line[2])) && (line.size() == 3 || line[3] == ' ');
}

// Waits until the socket is ready; false when the time is up.
bool waitSocket(curl_socket_t socket, short events, long milliseconds)
{
    // A signal only restarts the wait. An error or hang-up on the socket also makes poll return
    // more than 0, so the caller tries again and gets the real error from libcurl.
    pollfd p{socket, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(milliseconds));
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

} // namespace

// libcurl's debug stream: the server's reply lines and the commands libcurl
// sent while connecting and logging in.
struct TSmtpClientTrace {
    static int callback(CURL*, curl_infotype type, char* data, size_t size, void* userData)
    {
        // userData is the client Login passed as CURLOPT_DEBUGDATA. The data has no terminating
        // zero, hence the explicit size.
        auto* client = static_cast<TSmtpClient*>(userData);
        if (type == CURLINFO_HEADER_IN)
            client->onTrace(true, std::string(data, size));
        else if (type == CURLINFO_HEADER_OUT)
            client->onTrace(false, std::string(data, size));
        return 0;
    }
};

TSmtpClient::TSmtpClient()
{
    globalInit();
}

TSmtpClient::~TSmtpClient()
{
    Disconnect();
}

void TSmtpClient::onTrace(bool incoming, const std::string& data)
{
    if (!incoming) {
        // Each EHLO starts the list afresh. After STARTTLS libcurl sends a second one, so the
        // capabilities kept are those of the encrypted session.
        if (UpperAscii(data.substr(0, 5)) == "EHLO ") {
            FCollectingEhlo = true;
            FEhloLines.clear();
        }
        return;
    }
    // A chunk may end in the middle of a line; the rest waits in FIncoming for the next call.
    FIncoming += data;
    size_t end;
    while ((end = FIncoming.find('\n')) != std::string::npos) {
        std::string line = FIncoming.substr(0, end);
        FIncoming.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The line is stored before the test for the final one, so the last capability, "250 "
        // with a blank, is kept too.
        if (FCollectingEhlo)
            FEhloLines.push_back(line);
        if (isFinalReplyLine(line)) {
            FCollectingEhlo = false;
            ResultCode = std::stoi(line.substr(0, 3));
            ResultString = line;
        }
    }
}

void TSmtpClient::transportError(int code, const std::string& text)
{
    ErrorCode = code;
    ErrorText = text;
}

// Forgets the earlier session first, so that results and capabilities can only come from this one.
// FCurl is set only on success; on failure the handle is freed here and ErrorCode tells why.
bool TSmtpClient::Login()
{
    Disconnect();
    ResultCode = 0;
    ResultString.clear();
    ErrorCode = 0;
    ErrorText.clear();
    FEhloLines.clear();
    FIncoming.clear();
    FPending.clear();
    FCollectingEhlo = false;

    CURL* curl = curl_easy_init();
    if (!curl) {
        transportError(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
        return false;
    }
    std::string host = TargetHost;
    // An IPv6 address such as ::1 becomes [::1], otherwise its colons would be read as the start
    // of a port.
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string url = std::string(FullSSL ? "smtps://" : "smtp://") + host +
                            (TargetPort.empty() ? "" : ":" + TargetPort) + "/";
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    // The option takes whole seconds, so milliseconds are rounded up: 1500 gives 2499 / 1000 = 2.
    // The minimum of 1 covers a Timeout of 0.
    const long responseSeconds = std::max(1L, (Timeout + 999) / 1000);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Makes the perform call stop once the session is set up, leaving the connection open for
    // curl_easy_send and curl_easy_recv.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl calls the debug function only in verbose mode; without this, ResultCode and the
    // capabilities would stay empty after Login.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TSmtpClientTrace::callback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ConnectTimeout + Timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CABundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, CABundle.c_str());
    // CURLUSESSL_ALL makes the login fail when the server does not offer STARTTLS, instead of
    // going on in plain text. With FullSSL the connection is encrypted from the start.
    if (AutoTLS && !FullSSL)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!Username.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, Username.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    }

    const CURLcode rc = curl_easy_perform(curl);
    // The debug stream must not call back into a client that may move on.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    if (rc != CURLE_OK) {
        transportError(rc, errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        curl_easy_cleanup(curl);
        return false;
    }
    FCurl = curl;
    return true;
}

// Can be called again at any time, since the pointer is cleared. Unread bytes go too, or they
// would be taken for replies on the next connection.
void TSmtpClient::Disconnect()
{
    if (FCurl) {
        curl_easy_cleanup(static_cast<CURL*>(FCurl));
        FCurl = nullptr;
    }
    FPending.clear();
}

bool TSmtpClient::FindCap(const std::string& keyword) const
{
    const std::string wanted = UpperAscii(keyword);
    // The first line names the server; the capabilities follow.
    for (size_t i = 1; i < FEhloLines.size(); ++i) {
        const std::string& line = FEhloLines[i];
        // substr(4) cuts off the code and its separator and would throw on a shorter line.
        // "250-SIZE 1000" leaves "SIZE 1000", of which the word up to the blank is compared.
        if (line.size() < 4)
            continue;
        std::string word = line.substr(4);
        word = word.substr(0, word.find(' '));
        if (UpperAscii(word) == wanted)
            return true;
    }
    return false;
}

// Needs an open FCurl, which command checks first. libcurl may take only part of the bytes, so
// done moves on by what was sent; Timeout limits each wait for the socket, not the whole transfer.
bool TSmtpClient::sendAll(const std::string& bytes)
{
    auto* curl = static_cast<CURL*>(FCurl);
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
    size_t done = 0;
    while (done < bytes.size()) {
        size_t sent = 0;
        const CURLcode rc = curl_easy_send(curl, bytes.data() + done, bytes.size() - done, &sent);
        if (rc == CURLE_AGAIN) {
            if (!waitSocket(socket, POLLOUT, Timeout)) {
                transportError(CURLE_OPERATION_TIMEDOUT, "Timeout sending to the server");
                return false;
            }
            continue;
        }
        if (rc != CURLE_OK) {
            transportError(rc, curl_easy_strerror(rc));
            return false;
        }
        done += sent;
    }
    return true;
}

// Lines left in FPending are used before anything is received, and bytes after the final line stay
// there for the next call. Unlike in sendAll, one deadline covers the whole reply.
bool TSmtpClient::readReply()
{
    auto* curl = static_cast<CURL*>(FCurl);
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Timeout);
    for (;;) {
        size_t end;
        while ((end = FPending.find('\n')) != std::string::npos) {
            std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (isFinalReplyLine(line)) {
                ResultCode = std::stoi(line.substr(0, 3));
                ResultString = line;
                return true;
            }
        }
        char buffer[4096];
        size_t received = 0;
        // Receiving comes before waiting, because the TLS layer may already hold decrypted bytes
        // that poll on the socket would not report.
        const CURLcode rc = curl_easy_recv(curl, buffer, sizeof buffer, &received);
        if (rc == CURLE_AGAIN) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !waitSocket(socket, POLLIN, left)) {
                transportError(CURLE_OPERATION_TIMEDOUT, "Timeout waiting for the server's reply");
                return false;
            }
            continue;
        }
        if (rc != CURLE_OK) {
            transportError(rc, curl_easy_strerror(rc));
            return false;
        }
        if (received == 0) {
            transportError(CURLE_RECV_ERROR, "Connection closed by the server");
            return false;
        }
        FPending.append(buffer, received);
    }
}

// False has two meanings: with ErrorCode 0 the server answered with another code, such as 550 in
// ResultCode; otherwise the connection failed. An alsoAccepted of 0 means there is no second code.
bool TSmtpClient::command(const std::string& line, int expected, int alsoAccepted)
{
    ResultCode = 0;
    ResultString.clear();
    ErrorCode = 0;
    ErrorText.clear();
    if (!FCurl) {
        transportError(CURLE_SEND_ERROR, "Not connected");
        return false;
    }
    if (!sendAll(line + "\r\n") || !readReply())
        return false;
    return ResultCode == expected || (alsoAccepted != 0 && ResultCode == alsoAccepted);
}

// The address goes in without angle brackets, as EnvelopeAddress returns it.
bool TSmtpClient::MailFrom(const std::string& address)
{
    return command("MAIL FROM:<" + address + ">", 250);
}

bool TSmtpClient::MailTo(const std::string& address)
{
    std::string line = "RCPT TO:<" + address + ">";
    if (DeliveryStatusNotification)
        line += " NOTIFY=SUCCESS,FAILURE";
    // 251 is also a success: the recipient is not local, but the server will forward the message.
    return command(line, 250, 251);
}

bool TSmtpClient::MailData(const std::string& message)
{
    if (!command("DATA", 354))
        return false;
    std::string data;
    data.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    for (char c : message) {
        // A line holding a single dot ends the message, so a dot at a line start is doubled and
        // the server removes it again: ".a" is sent as "..a". lineStart begins as true to cover
        // the first line.
        if (lineStart && c == '.')
            data += '.';
        data += c;
        lineStart = c == '\n';
    }
    // The closing dot must stand on its own line, so a last line without an end gets one first.
    if (!data.empty() && !lineStart)
        data += "\r\n";
    data += ".\r\n";
    // Clears the 354 of the DATA command, so that it does not remain as the result if sending
    // fails.
    ResultCode = 0;
    ResultString.clear();
    return sendAll(data) && readReply() && ResultCode == 250;
}

bool TSmtpClient::Logout()
{
    const bool ok = command("QUIT", 221);
    // The connection is closed even when QUIT fails. The result and error fields are left alone,
    // so the caller can still read them.
    Disconnect();
    return ok;
}
