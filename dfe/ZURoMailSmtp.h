#pragma once
// The SMTP client of the e-mail sender, over libcurl.
//
// libcurl makes the connection and runs what comes before the mail itself:
// implicit TLS or STARTTLS, the server's greeting, EHLO and the login
// (CURLOPT_CONNECT_ONLY). The EHLO reply is read from libcurl's debug stream.
// The client then speaks MAIL FROM, RCPT TO, DATA and QUIT itself over that
// same connection (curl_easy_send / curl_easy_recv), so that each command can
// be repeated on its own and RCPT TO can carry the NOTIFY parameter of DSN.
//
// TLS always verifies the server's certificate and host name, against
// CABundle when it is set, else against the system's store.
//
// After every call, ResultCode/ResultString hold the server's last reply (0
// and empty when none came) and ErrorCode/ErrorText the transport's error
// (libcurl's code and text; 0 and empty when the transport was fine).
//
// One client, one thread.

#include <string>
#include <vector>

class TSmtpClient
{
  public:
    TSmtpClient();
    ~TSmtpClient();
    TSmtpClient(const TSmtpClient&) = delete;
    TSmtpClient& operator=(const TSmtpClient&) = delete;

    std::string TargetHost;
    // Empty: 465 with FullSSL, else 25.
    std::string TargetPort;
    std::string Username;
    std::string Password;
    // Implicit TLS from the first byte (smtps).
    bool FullSSL = false;
    // STARTTLS, required: the login never goes out in clear.
    bool AutoTLS = false;
    std::string CABundle;
    // Milliseconds, for the connection and for each reply.
    long Timeout = 60000;
    long ConnectTimeout = 60000;
    // Ask for delivery notifications on success and on failure (RCPT TO
    // ... NOTIFY=SUCCESS,FAILURE).
    bool DeliveryStatusNotification = false;

    // Connects, runs TLS as asked, EHLO and, when Username is set and the
    // server offers AUTH, the login. A previous connection is dropped first.
    bool Login();
    // QUIT, then the connection is closed whatever the answer.
    bool Logout();
    bool MailFrom(const std::string& address);
    bool MailTo(const std::string& address);
    // DATA with the message (CR LF lines); lines starting with "." are doubled.
    bool MailData(const std::string& message);
    // Closes the connection without QUIT.
    void Disconnect();

    bool Connected() const { return FCurl != nullptr; }
    // True when the last EHLO reply announced the keyword ("DSN", "AUTH" ...).
    bool FindCap(const std::string& keyword) const;
    const std::vector<std::string>& EhloLines() const { return FEhloLines; }

    int ResultCode = 0;
    std::string ResultString;
    int ErrorCode = 0;
    std::string ErrorText;

  private:
    bool command(const std::string& line, int expected, int alsoAccepted = 0);
    bool sendAll(const std::string& bytes);
    bool readReply();
    void transportError(int code, const std::string& text);
    // A line the server sent (incoming) or a command libcurl sent.
    void onTrace(bool incoming, const std::string& data);
    friend struct TSmtpClientTrace;

    void* FCurl = nullptr;
    std::string FPending;
    std::string FIncoming;
    bool FCollectingEhlo = false;
    std::vector<std::string> FEhloLines;
};
