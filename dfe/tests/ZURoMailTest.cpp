/*
 * Exercises the mail component from composing a message to what a local SMTP server receives. Most
 * sending tests aim a sender at the server with aimAt, compose, send, and compare the recorded
 * envelope, part structure and headers, or the error text when the send must fail. Background
 * sends put their events on a MainThreadQueue, and the test has to pump it before it reads any
 * result. Sending clears the message but keeps most settings, so a test that sends twice from one
 * component in the foreground composes again in between.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "ZURoDFe.h"
#include "ZURoMail.h"
#include "ZURoMailTestServer.h"

using namespace mailtest;
using S = TMailStatus;

namespace
{

// Every byte value once, including NUL, CR, LF and those above 127, so any treatment of an
// attachment as text would alter it.
std::string allBytes()
{
    std::string bytes;
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The sender, aimed at the server in the mode it runs.
void aimAt(TZURoMail& mail, const SmtpServer& server, Mode mode, const std::string& user = "loja",
           const std::string& password = "segredo")
{
    mail.SetHost("127.0.0.1");
    mail.SetPort(server.portText());
    mail.SetUsername(user);
    mail.SetPassword(password);
    // SetTLS is for a connection that starts plain and is upgraded with STARTTLS; SetSSL is for
    // one that is encrypted from the first byte. At most one of them is on.
    mail.SetSetTLS(mode == Mode::starttls);
    mail.SetSetSSL(mode == Mode::tls);
    // The server's certificate is checked against this bundle; without a matching CA the login
    // step fails, as the "another CA" cases further down show.
    if (mode != Mode::plain)
        mail.SetCABundle(caBundle());
    mail.SetFrom("loja@teste.com.br");
}

// A port nothing listens on.
std::string closedPort()
{
    // The address has port 0, so bind makes the system pick a free port and getsockname tells
    // which. The socket is closed without ever listening, so a connection to that port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    // The port in the address is in network byte order and is converted before it becomes text.
    return std::to_string(ntohs(address.sin_port));
}

// Stands in for the application's main thread: tasks queued by a background
// send run when the test pumps them. The queue lives as long as any executor
// handed out, since a mail thread may still be queueing when the test ends.
class MainThreadQueue
{
  public:
    TZURoMail::TMailExecutor executor()
    {
        // The lambda captures the shared state and not this, so it stays valid after the
        // MainThreadQueue itself is gone.
        return [state = state_](std::function<void()> task) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->tasks.push_back(std::move(task));
            }
            // Notified after the lock is released, so the woken thread does not run straight into
            // a held mutex.
            state->cv.notify_all();
        };
    }

    // Runs queued tasks until done() holds; false after the time-out.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(15))
    {
        // One deadline for the whole call: tasks that keep arriving do not restart the waiting
        // time.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // done() is called without the lock. That works because the variables it reads are changed
        // by the tasks, which run on this same thread.
        while (!done()) {
            std::unique_lock<std::mutex> lock(state_->mutex);
            // The predicate absorbs spurious wake-ups and tasks queued before the wait began. The
            // result is false only if the queue is still empty at the deadline.
            if (!state_->cv.wait_until(lock, deadline, [this] { return !state_->tasks.empty(); }))
                return false;
            auto task = std::move(state_->tasks.front());
            state_->tasks.pop_front();
            // The task runs with the mutex free. Otherwise a task that queues another would lock
            // the mutex twice, and mail threads would be held up meanwhile.
            lock.unlock();
            task();
        }
        return true;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> tasks;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

TEST(ZURoMailTest, DefaultsAndAttemptsAtLeastOne)
{
    TZURoMail mail;
    EXPECT_EQ(mail.Attempts(), 3);
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_normal);
    EXPECT_EQ(mail.DefaultCharset(), TMimeChar::UTF_8);
    EXPECT_EQ(mail.IDECharset(), TMimeChar::CP1252);
    EXPECT_EQ(mail.TimeOut(), 0);
    EXPECT_FALSE(mail.IsHTML() || mail.UseThread() || mail.ReadingConfirmation() ||
                 mail.DeliveryConfirmation());
    // Zero would mean that nothing is ever tried, so it is raised to 1.
    mail.SetAttempts(0);
    EXPECT_EQ(mail.Attempts(), 1);
    mail.SetAttempts(5);
    EXPECT_EQ(mail.Attempts(), 5);
}

TEST(ZURoMailTest, AddressListsTakeDelimitedAddressesAndQuotedNames)
{
    TZURoMail mail;
    // The text is split at the semicolon, but the blank after it stays in the second item, as the
    // expected list shows.
    mail.AddAddress("ana@x.com; bia@x.com");
    mail.AddAddress("caio@x.com", "Caio");
    // A name made only of blanks counts as no name, so the addresses are split and stay bare.
    mail.AddCC("a@x.com|b@x.com", " ");
    // A comma inside a display name does not split it; the name is quoted and the list keeps one
    // item.
    mail.AddReplyTo("loja@x.com", "Loja, Filial");
    // The comma between the quotes belongs to the address, so this gives two items and not three.
    mail.AddBCC("c@x.com,\"d,e\"@x.com");

    const auto& header = mail.MIMEMess().Header;
    EXPECT_EQ(header.ToList.Items(),
              (std::vector<std::string>{"ana@x.com", " bia@x.com", "\"Caio\" <caio@x.com>"}));
    EXPECT_EQ(header.CCList.Items(), (std::vector<std::string>{"a@x.com", "b@x.com"}));
    EXPECT_EQ(mail.ReplyTo().Items(), (std::vector<std::string>{"\"Loja, Filial\" <loja@x.com>"}));
    EXPECT_EQ(mail.BCC().Count(), 2);
}

TEST(ZURoMailTest, AddressWithLineBreakIsRefused)
{
    TZURoMail mail;
    // The three forms of a line break: CR LF, LF alone and CR alone. In an SMTP dialogue a line
    // end closes the command, so the rest of such an address would be read as a command of its
    // own. The third hides the break in the second address of a list.
    for (const std::string bad :
         {"ana@x.com\r\nRCPT TO:<intruso@x.com>", "ana@x.com\nx", "a@x.com; b@x.com\rDATA"}) {
        SCOPED_TRACE(bad);
        try {
            mail.AddAddress(bad);
            FAIL() << "accepted";
        } catch (const EZURoException& e) {
            EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
        }
        EXPECT_THROW(mail.AddBCC(bad), EZURoException);
        EXPECT_THROW(mail.AddCC(bad, "Nome"), EZURoException);
    }
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count(), 0);
    // A line break in a name is kept: the header encodes it.
    mail.AddAddress("ana@x.com", "Ana\r\nBcc: intruso@x.com");
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count(), 1);
}

TEST(ZURoMailTest, AttachmentErrorsAndStreamAttachments)
{
    TZURoMail mail;
    try {
        mail.AddAttachment("/nao/existe/nota.xml");
        FAIL();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Add Attachment: File not Exists.");
    }
    try {
        // The cast selects the stream overload.
        mail.AddAttachment(static_cast<std::istream*>(nullptr));
        FAIL();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Add Attachment: Access Violation.");
    }

    // A handler that answers ThrowIt false: a silent abort.
    std::string seen;
    // The handler receives throwIt as true, meaning the error will be thrown. Turning it off
    // replaces the error with EMailAbort, so the caller's flow still stops.
    mail.OnMailException = [&](TZURoMail&, const std::exception& e, bool& throwIt) {
        seen = e.what();
        EXPECT_TRUE(throwIt);
        throwIt = false;
    };
    EXPECT_THROW(mail.AddAttachment("/nao/existe/nota.xml"), EMailAbort);
    EXPECT_EQ(seen, "Add Attachment: File not Exists.");
    // None of the three failed calls left a half-made entry behind.
    EXPECT_EQ(mail.Attachments().Count(), 0);

    // A stream is read from its start, whatever its position.
    std::istringstream stream("conteudo");
    // Reading from the current position would give "eudo" instead of "conteudo".
    stream.seekg(4);
    mail.AddAttachment(&stream);
    // The same stream a second time, now already read once, so it has to be rewound again.
    mail.AddAttachment(&stream, "nota.xml", TMailAttachmentDisposition::adAttachment);
    ASSERT_EQ(mail.Attachments().Count(), 2);
    const TMailAttachment& unnamed = *mail.Attachments()[0];
    // An attachment without a name gets a generated one, "file_" and nine digits, used both as
    // description and as file name.
    EXPECT_TRUE(std::regex_match(unnamed.Description(), std::regex("file_[0-9]{9}")))
        << unnamed.Description();
    EXPECT_EQ(unnamed.FileName(), unnamed.Description());
    EXPECT_EQ(unnamed.Stream(), "conteudo");
    EXPECT_EQ(unnamed.Disposition(), TMailAttachmentDisposition::adInline);
    EXPECT_EQ(mail.Attachments()[1]->Disposition(), TMailAttachmentDisposition::adAttachment);
}

TEST(ZURoMailTest, SaveToFileWritesAndClearsAssignNeedsAMail)
{
    const auto folder = makeTempFolder("zuromail-save-");
    TZURoMail mail;
    mail.SetFrom("loja@teste.com.br");
    mail.AddAddress("cliente@teste.com.br");
    mail.SetSubject("Teste");
    mail.AltBody().Add("linha");
    // Saving builds the message, writes it and then clears the component, as a send does. The
    // checks below show what goes, subject and recipients, and what stays, the sender.
    mail.SaveToFile((folder / "m.eml").string());
    const std::string saved = readFile(folder / "m.eml");
    EXPECT_NE(saved.find("\r\nX-Mailer: Synapse - ZURoMail\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nTo: cliente@teste.com.br\r\n"), std::string::npos);
    EXPECT_EQ(mail.Subject(), "");
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count(), 0);
    EXPECT_EQ(mail.From(), "loja@teste.com.br");
    std::ostringstream again;
    // The built message outlives the clearing: saving again, with nothing composed since, writes
    // the same bytes.
    EXPECT_TRUE(mail.SaveToStream(again));
    EXPECT_EQ(again.str(), saved);
    std::filesystem::remove_all(folder);

    TZURoComponent other;
    try {
        // Assign takes any component, so the kind of the source is checked while running and a
        // wrong one is an error.
        mail.Assign(&other);
        FAIL();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Source must be TZURoMail");
    }
    try {
        mail.SendInThread(nullptr);
        FAIL();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "MailToClone not specified");
    }
}

// --- Sending ----------------------------------------------------------------------

class ZURoMailModeTest : public ::testing::TestWithParam<Mode>
{
};

TEST_P(ZURoMailModeTest, MessageArrivesWithAttachmentsIntact)
{
    const auto folder = makeTempFolder("zuromail-files-");
    const std::string binary = allBytes();
    const std::string xml = "<?xml version=\"1.0\"?><nfeProc>ação</nfeProc>";
    writeFile(folder / "bytes.bin", binary);
    // Longer than a header line should be and with accents, so the file name has to be encoded and
    // split, then put together again at the other end.
    const std::string longName = "relatório de emissão da nota fiscal de ação promocional.xml";
    writeFile(folder / longName, xml);

    // The second option is the login the server demands; aimAt uses the same user and password by
    // default.
    SmtpServer server({GetParam(), "loja:segredo"});
    TZURoMail mail;
    aimAt(mail, server, GetParam());
    mail.SetFromName("Loja Teste");
    mail.AddAddress("cliente@teste.com.br", "Cliente Ação");
    mail.AddCC("cc@teste.com.br");
    mail.AddBCC("oculto@teste.com.br");
    const std::string subject = "Nota fiscal nº 123 — emissão de ação promocional, com uma descrição longa "
                                "que passa de uma linha";
    mail.SetSubject(subject);
    // The second line starts with a dot. SMTP ends a message with a line holding a single dot, so
    // a leading dot is doubled in transit and removed on arrival; part 1 below must show exactly
    // one.
    mail.AltBody().SetText("Segue a nota.\r\n.linha com ponto\r\n");
    mail.AddAttachment((folder / "bytes.bin").string(), "", TMailAttachmentDisposition::adAttachment);
    mail.AddAttachment((folder / longName).string(), "", TMailAttachmentDisposition::adAttachment);
    std::vector<TMailStatus> statuses;
    mail.OnMailProcess = [&](TZURoMail&, TMailStatus s) { statuses.push_back(s); };
    int after = 0;
    mail.OnAfterMailProcess = [&](TZURoMail&) { ++after; };

    mail.Send(false);

    const ReceivedMessage m = server.message(1);
    // The blind copy is a recipient like the others on the envelope, after To and CC. The AUTH
    // line is the login the server accepted.
    EXPECT_EQ(m.envelope, "MAIL FROM:<loja@teste.com.br>\n"
                          "RCPT TO:<cliente@teste.com.br>\n"
                          "RCPT TO:<cc@teste.com.br>\n"
                          "RCPT TO:<oculto@teste.com.br>\n"
                          "AUTH loja\n");
    // The text comes first, then the attachments in the order they were added, with their types
    // taken from the file names.
    EXPECT_EQ(m.structure, "multipart/mixed\n"
                           "  text/plain; disposition=inline; charset=utf-8; part=1\n"
                           "  application/octet-stream; disposition=attachment; filename=bytes.bin; part=2\n"
                           "  text/xml; disposition=attachment; filename=" +
                               longName + "; part=3\n");
    EXPECT_EQ(m.part(1), "Segue a nota.\r\n.linha com ponto\r\n");
    EXPECT_EQ(m.part(2), binary);
    EXPECT_EQ(m.part(3), xml);
    EXPECT_EQ(m.header("Subject"), subject);
    EXPECT_EQ(m.header("From"), "Loja Teste <loja@teste.com.br>");
    EXPECT_EQ(m.header("To"), "Cliente Ação <cliente@teste.com.br>");
    EXPECT_EQ(m.header("X-Mailer"), "Synapse - ZURoMail");
    // The blind copy address must appear nowhere in the message itself, where the other recipients
    // could read it.
    EXPECT_EQ(m.raw.find("oculto@"), std::string::npos);

    // The complete order of a successful send. SendCC and SendBCC occur because both lists have an
    // entry here; a message without copies gives nine events instead of eleven.
    EXPECT_EQ(statuses,
              (std::vector<TMailStatus>{S::pmsStartProcess, S::pmsConfigHeaders, S::pmsAddingMimeParts,
                                        S::pmsLoginSMTP, S::pmsStartSends, S::pmsSendTo, S::pmsSendCC,
                                        S::pmsSendBCC, S::pmsSendData, S::pmsLogoutSMTP, S::pmsDone}));
    EXPECT_EQ(after, 1);
    // The message is cleared; the settings and the sender stay.
    EXPECT_EQ(mail.Subject(), "");
    EXPECT_EQ(mail.Attachments().Count(), 0);
    // The three counts are added, so a sum of 0 means every list is empty.
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count() + mail.MIMEMess().Header.CCList.Count() +
                  mail.BCC().Count(),
              0);
    EXPECT_EQ(mail.From(), "loja@teste.com.br");
    EXPECT_EQ(mail.Host(), "127.0.0.1");
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Modes, ZURoMailModeTest, ::testing::Values(Mode::plain, Mode::starttls, Mode::tls),
                         [](const auto& info) {
                             // Gives each case a readable name in the test report in place of an
                             // index.
                             return info.param == Mode::plain      ? std::string("plain")
                                    : info.param == Mode::starttls ? std::string("starttls")
                                                                   : std::string("tls");
                         });

TEST(ZURoMailTest, HtmlWithInlineImageIsAlternativeWithRelated)
{
    SmtpServer server;
    TZURoMail mail;
    // The empty user means no login: the envelope checked at the end has no AUTH line.
    aimAt(mail, server, Mode::plain, "");
    mail.AddAddress("cliente@teste.com.br; outro@teste.com.br");
    // Plain ASCII, so the header needs no encoding and can only be folded at its blanks.
    const std::string subject =
        "A plain ASCII subject that is long enough to be folded over two lines of the header";
    mail.SetSubject(subject);
    mail.SetIsHTML(true);
    // The reference is written "Logo.png" and the attachment "logo.png". The part still gets a
    // content id, in the attachment's spelling.
    mail.Body().SetText("<html><body><p>Olá</p><img src=\"CID:Logo.png\"></body></html>");
    mail.AltBody().SetText("Olá");
    std::istringstream image("\x89PNG fake image");
    mail.AddAttachment(&image, "logo.png");
    mail.SendNow();

    const ReceivedMessage m = server.message(1);
    // The plain text comes first and the HTML second, grouped with its image, since readers of
    // multipart/alternative take the last form they can show.
    EXPECT_EQ(m.structure, "multipart/alternative\n"
                           "  text/plain; disposition=inline; charset=utf-8; part=1\n"
                           "  multipart/related\n"
                           "    text/html; disposition=inline; charset=utf-8; part=2\n"
                           "    image/png; cid=<logo.png>; disposition=inline; filename=logo.png; part=3\n");
    EXPECT_EQ(m.part(2), "<html><body><p>Olá</p><img src=\"CID:Logo.png\"></body></html>\r\n");
    EXPECT_EQ(m.part(3), "\x89PNG fake image");
    EXPECT_EQ(m.header("Subject"), subject);
    EXPECT_NE(m.raw.find("Subject: A plain"), std::string::npos);
    // The whole subject must not occur on one line of the raw text, while header() above joins the
    // folded lines and gives it back complete.
    EXPECT_EQ(m.raw.find(subject), std::string::npos) << "not folded";
    // The second address keeps its blank in the list, not in the envelope.
    EXPECT_EQ(
        m.envelope,
        "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br>\nRCPT TO:<outro@teste.com.br>\n");
}

TEST(ZURoMailTest, HeadersCharsetAndReceipts)
{
    SmtpServer server;
    TZURoMail mail;
    aimAt(mail, server, Mode::plain, "");
    mail.SetDefaultCharset(TMimeChar::CP1252);
    // Asks for a reading receipt; the header checked below names the sender's address as the one
    // to notify.
    mail.SetReadingConfirmation(true);
    // The name and the subject both carry a line break followed by what would be a Bcc header if
    // it were sent as it stands.
    mail.AddAddress("cliente@teste.com.br", "Ana\r\nBcc: intruso@x.com");
    mail.SetSubject("Emissão\r\nBcc: intruso@x.com");
    // Without IsHTML, Body alone gives no text part at all.
    mail.Body().SetText("<p>não enviado</p>");
    mail.SendNow();

    ReceivedMessage m = server.message(1);
    EXPECT_EQ(m.structure, "multipart/mixed\n");
    // In the subject the break arrives as visible backslash text, and in the name as two blanks.
    // Either way the rest stays inside its own header.
    EXPECT_EQ(m.header("Subject"), "Emissão\\r\\nBcc: intruso@x.com");
    EXPECT_EQ(m.header("Disposition-Notification-To"), "loja@teste.com.br");
    EXPECT_EQ(m.header("To"), "\"Ana  Bcc: intruso@x.com\" <cliente@teste.com.br>");
    EXPECT_EQ(m.header("Bcc"), "");
    // Looks at the raw text as well, where no line may begin with Bcc.
    EXPECT_EQ(m.raw.find("\nBcc:"), std::string::npos);
    EXPECT_NE(m.raw.find("=?windows-1252?B?"), std::string::npos);
    EXPECT_EQ(m.envelope, "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br>\n");

    // The text part in windows-1252.
    mail.SetDefaultCharset(TMimeChar::CP1252);
    mail.AddAddress("cliente@teste.com.br");
    mail.AltBody().SetText("Ação");
    mail.SendNow();
    m = server.message(2);
    EXPECT_EQ(m.structure,
              "multipart/mixed\n  text/plain; disposition=inline; charset=windows-1252; part=1\n");
    // In windows-1252 ç is the single byte E7 and ã is E3, while UTF-8 would take two bytes for
    // each. The line end comes from the body's line list.
    EXPECT_EQ(m.part(1), "A\xE7\xE3o\r\n");
}

TEST(ZURoMailTest, RefusedLoginReportsServerReplyAndClears)
{
    SmtpServer server({Mode::plain, "loja:segredo"});
    TZURoMail mail;
    aimAt(mail, server, Mode::plain, "loja", "errada");
    // A failed send clears the message too, so it has to be composed again before the second try.
    auto compose = [&] {
        mail.AddAddress("cliente@teste.com.br");
        mail.SetSubject("Nota");
        mail.AltBody().Add("texto");
    };
    std::vector<TMailStatus> statuses;
    mail.OnMailProcess = [&](TZURoMail&, TMailStatus s) { statuses.push_back(s); };

    compose();
    std::string error;
    try {
        mail.SendNow();
        FAIL() << "sent";
    } catch (const EZURoException& e) {
        error = e.what();
    }
    // The error is made of the component's own line, the server's reply and a numbered reason.
    // Only this beginning is compared; the wording after the number is left open.
    const std::string prefix =
        "SMTP Error: Unable to Login.\r\n535 5.7.8 Authentication credentials invalid\r\n67 - ";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    // Three attempts, each line once.
    EXPECT_EQ(error.find("535", prefix.size()), std::string::npos) << error;
    // The text stays available after the exception, for callers that did not keep it.
    EXPECT_EQ(mail.GetLastSmtpError(), error);
    EXPECT_EQ(statuses.back(), S::pmsError);
    EXPECT_EQ(mail.Subject(), "");
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count(), 0);

    // A handler answering ThrowIt false: a silent abort, cleared all the same.
    std::string seen;
    mail.OnMailException = [&](TZURoMail&, const std::exception& e, bool& throwIt) {
        seen = e.what();
        throwIt = false;
    };
    compose();
    EXPECT_THROW(mail.SendNow(), EMailAbort);
    // The handler gets the same full text, although the caller sees only EMailAbort.
    EXPECT_EQ(seen, error);
    EXPECT_EQ(mail.Subject(), "");
    EXPECT_EQ(mail.AltBody().Count(), 0);
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(ZURoMailTest, UnreachableOrUntrustedServerGivesClearError)
{
    // The options go by position: mode, login, DSN support, and a certificate from a CA that
    // caBundle() does not hold.
    SmtpServer otherStartTls({Mode::starttls, "", false, true});
    SmtpServer otherTls({Mode::tls, "", false, true});
    struct Case {
        const char* name;
        std::string host;
        std::string port;
        Mode mode;
        std::string expected; // found in the error text
    };
    // Listens but never answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The system completes connections to a listening socket even when nobody accepts them. The
    // client therefore connects and waits for a greeting that never comes, so its time-out must
    // end the wait.
    ASSERT_EQ(listen(silent, 4), 0);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string silentPort = std::to_string(ntohs(address.sin_port));

    const Case cases[] = {
        {"no host", "", "25", Mode::plain, "SMTP Error: Server not informed"},
        {"silent server", "127.0.0.1", silentPort, Mode::plain, "\r\n28 - "},
        {"closed port", "127.0.0.1", closedPort(), Mode::plain, "\r\n7 - "},
        {"STARTTLS, another CA", "127.0.0.1", otherStartTls.portText(), Mode::starttls,
         "\r\n60 - SSL certificate problem"},
        {"TLS, another CA", "127.0.0.1", otherTls.portText(), Mode::tls, "\r\n60 - SSL certificate problem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZURoMail mail;
        mail.SetHost(c.host);
        mail.SetPort(c.port);
        mail.SetSetTLS(c.mode == Mode::starttls);
        mail.SetSetSSL(c.mode == Mode::tls);
        mail.SetCABundle(caBundle());
        // With a single attempt and a short time-out, the silent server cannot hold the test for
        // long; the limit of three seconds below checks that.
        mail.SetAttempts(1);
        mail.SetTimeOut(300);
        mail.SetFrom("loja@teste.com.br");
        mail.AddAddress("cliente@teste.com.br");
        const auto start = std::chrono::steady_clock::now();
        try {
            mail.SendNow();
            FAIL() << "sent";
        } catch (const EZURoException& e) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
            const std::string text = e.what();
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
            // A missing host is refused before any connection is tried, so its error lacks the
            // login line that the others start with.
            if (!c.host.empty()) {
                EXPECT_EQ(text.rfind("SMTP Error: Unable to Login.\r\n", 0), 0u) << text;
            }
        }
    }
    // With a certificate that cannot be verified, the sending must stop before any message is
    // handed over.
    EXPECT_EQ(otherStartTls.messageCount() + otherTls.messageCount(), 0);
    close(silent);
}

TEST(ZURoMailTest, DeliveryConfirmationNeedsDsn)
{
    for (const bool dsn : {false, true}) {
        SCOPED_TRACE(dsn ? "server with DSN" : "server without DSN");
        // The third option switches the server's support for delivery notifications on or off.
        SmtpServer server({Mode::plain, "", dsn});
        TZURoMail mail;
        aimAt(mail, server, Mode::plain, "");
        mail.SetDeliveryConfirmation(true);
        mail.AddAddress("cliente@teste.com.br");
        mail.AltBody().Add("texto");
        // Without that support the send must fail, not go out silently without the confirmation
        // that was asked for.
        if (!dsn) {
            const std::string expected =
                "SMTP Error: The SMTP Server does not support Delivery Status Notification";
            try {
                mail.SendNow();
                FAIL() << "sent";
            } catch (const EZURoException& e) {
                EXPECT_EQ(e.what(), expected);
            }
            EXPECT_EQ(mail.GetLastSmtpError(), expected);
            EXPECT_EQ(server.messageCount(), 0);
            continue;
        }
        mail.SendNow();
        const ReceivedMessage m = server.message(1);
        // The request travels on the recipient's line of the envelope, not in the message.
        EXPECT_EQ(m.envelope,
                  "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br> NOTIFY=SUCCESS,FAILURE\n");
        EXPECT_EQ(m.header("Return-Receipt-To"), "loja@teste.com.br");
    }
}

TEST(ZURoMailTest, BackgroundSendWorksOnACopyWithItsSettings)
{
    SmtpServer server({Mode::plain, "", true});
    MainThreadQueue mainThread;
    // Kept to prove that the events run on the thread that pumps the queue and not on the mail
    // thread.
    const auto testThread = std::this_thread::get_id();

    TZURoMail mail;
    aimAt(mail, server, Mode::plain, "");
    mail.MainThreadExecutor = mainThread.executor();
    mail.SetDeliveryConfirmation(true);
    // A value other than the default of 0, so that finding it in the copy means it was carried
    // over.
    mail.SetTimeOut(7000);
    mail.SetSubject("Nota em segundo plano");
    mail.AddAddress("cliente@teste.com.br");
    mail.AltBody().Add("texto");
    std::vector<TMailStatus> statuses;
    bool copyKeptSettings = false;
    bool eventsOnMainThread = true;
    bool after = false;
    mail.OnBeforeMailProcess = [&](TZURoMail& sender) {
        // The sender in the event must be another object with the same settings, but with
        // UseThread off, so that it sends directly and does not start yet another background send.
        copyKeptSettings = &sender != &mail && sender.DeliveryConfirmation() && sender.TimeOut() == 7000 &&
                           !sender.UseThread();
    };
    mail.OnMailProcess = [&](TZURoMail&, TMailStatus s) {
        // No lock is needed for these variables: the events run inside pumpUntil, on the thread
        // that reads them.
        statuses.push_back(s);
        eventsOnMainThread = eventsOnMainThread && std::this_thread::get_id() == testThread;
    };
    mail.OnAfterMailProcess = [&](TZURoMail&) { after = true; };

    mail.Send(true);
    // The caller's component keeps its message.
    EXPECT_EQ(mail.Subject(), "Nota em segundo plano");
    EXPECT_EQ(mail.MIMEMess().Header.ToList.Count(), 1);
    EXPECT_EQ(mail.AltBody().Count(), 1);

    // The after event comes at the end, so once it has run the statuses are complete and the
    // server has the message.
    ASSERT_TRUE(mainThread.pumpUntil([&] { return after; }));
    EXPECT_TRUE(copyKeptSettings);
    EXPECT_TRUE(eventsOnMainThread);
    EXPECT_EQ(statuses.back(), S::pmsDone);
    const ReceivedMessage m = server.message(1);
    EXPECT_EQ(m.header("Subject"), "Nota em segundo plano");
    EXPECT_EQ(m.envelope,
              "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br> NOTIFY=SUCCESS,FAILURE\n");
}

TEST(ZURoMailTest, FailedBackgroundSendEndsQuietly)
{
    SmtpServer server({Mode::plain, "loja:segredo"});
    MainThreadQueue mainThread;
    TZURoMail mail;
    aimAt(mail, server, Mode::plain, "loja", "errada");
    mail.MainThreadExecutor = mainThread.executor();
    // Send without an argument follows this setting.
    mail.SetUseThread(true);
    bool failed = false;
    // Once set, the flag stays set, whatever events follow the error.
    mail.OnMailProcess = [&](TZURoMail&, TMailStatus s) { failed = failed || s == S::pmsError; };

    // Without an error handler only the progress event tells.
    mail.AddAddress("cliente@teste.com.br");
    mail.Send();
    ASSERT_TRUE(mainThread.pumpUntil([&] { return failed; }));

    // The handler sees the error with ThrowIt false; nothing reaches the caller.
    failed = false;
    std::string seen;
    bool initialThrowIt = true;
    // The handler only records what it sees, and the checks follow after the pump, where they can
    // be read in order.
    mail.OnMailException = [&](TZURoMail&, const std::exception& e, bool& throwIt) {
        seen = e.what();
        initialThrowIt = throwIt;
        // Asking for the error to be thrown must change nothing here: there is no caller left to
        // throw to, since Send has already returned.
        throwIt = true;
    };
    // Nothing is composed again, because the background send cleared its copy and not this
    // component.
    mail.Send();
    ASSERT_TRUE(mainThread.pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.rfind("SMTP Error: Unable to Login.\r\n535 ", 0), 0u) << seen;
    EXPECT_FALSE(initialThrowIt);
    EXPECT_EQ(server.messageCount(), 0);
}

TEST(ZURoMailTest, DfeCheckMailSendsOneMessageWithAttachment)
{
    const auto folder = makeTempFolder("zuromail-check-");
    writeFile(folder / "nota.xml", allBytes());
    SmtpServer server({Mode::tls, "loja:segredo"});
    // Runs the dfe-check program as a separate process, with login and CA file passed in the
    // environment. Paths are in single quotes for the shell, and 2>&1 puts its error output into
    // the same pipe, so the exact comparison below would reveal any warning.
    const std::string command = "SMTP_USUARIO=loja SMTP_SENHA=segredo SMTP_CA='" + caBundle() + "' '" +
                                PDV_BINARY_DIR + "/bin/dfe-check' mail 127.0.0.1 " + server.portText() +
                                " loja@teste.com.br cliente@teste.com.br '" + (folder / "nota.xml").string() +
                                "' tls 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    // The output is read to its end before pclose, so the program cannot block on a full pipe.
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose returns the exit status of the command; 0 means that the program ended normally and
    // reported success.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output, "e-mail enviado\n");

    const ReceivedMessage m = server.message(1);
    EXPECT_EQ(m.envelope, "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br>\nAUTH loja\n");
    EXPECT_EQ(m.structure, "multipart/mixed\n"
                           "  text/plain; disposition=inline; charset=utf-8; part=1\n"
                           "  text/xml; disposition=attachment; filename=nota.xml; part=2\n");
    // The type comes from the name nota.xml, while the content is all 256 byte values and must
    // arrive unchanged.
    EXPECT_EQ(m.part(2), allBytes());
    std::filesystem::remove_all(folder);
}

TEST(ZURoMailTest, FiscalComponentMailsItsDocumentThroughIt)
{
    SmtpServer server;
    TZURoMail mail;
    aimAt(mail, server, Mode::plain, "");
    mail.SetIsHTML(true);
    TZURoDFe dfe;
    // The component receives a pointer to the sender and uses its settings. The sender is declared
    // first, so it outlives the component.
    dfe.SetMAIL(&mail);
    const platform::TStringList mensagem{"<p>Segue a <b>NFC-e</b></p>"};
    std::istringstream xml("<NFe>ação</NFe>");
    dfe.EnviarEmail("cliente@teste.com.br", "NFC-e 123", &mensagem, nullptr, nullptr, &xml, "nfe.xml");

    const ReceivedMessage m = server.message(1);
    EXPECT_EQ(m.header("Subject"), "NFC-e 123");
    EXPECT_EQ(m.structure, "multipart/alternative\n"
                           "  text/plain; disposition=inline; charset=utf-8; part=1\n"
                           "  multipart/related\n"
                           "    text/html; disposition=inline; charset=utf-8; part=2\n"
                           "    text/xml; disposition=inline; filename=nfe.xml; part=3\n");
    // Only an HTML text was given; the plain part is made from it by dropping the tags.
    EXPECT_EQ(m.part(1), "Segue a NFC-e\r\n");
    EXPECT_EQ(m.part(3), "<NFe>ação</NFe>");
}

TEST(ZURoMailTest, EachStepIsTriedAttemptsTimes)
{
    for (const int attempts : {1, 2}) {
        SCOPED_TRACE(attempts);
        // The fifth option makes the server turn a recipient down with a temporary error the first
        // time and accept it when asked again.
        SmtpServer server({Mode::plain, "", false, false, true});
        TZURoMail mail;
        aimAt(mail, server, Mode::plain, "");
        mail.SetAttempts(static_cast<std::uint8_t>(attempts));
        mail.AddAddress("cliente@teste.com.br");
        mail.AltBody().Add("texto");
        if (attempts == 1) {
            try {
                mail.SendNow();
                FAIL() << "sent";
            } catch (const EZURoException& e) {
                // With one attempt that first refusal is final, and the server's reply follows the
                // component's own line.
                EXPECT_STREQ(e.what(), "SMTP Error: Unable to send MailTo.\r\n451 4.3.0 Try again later");
            }
            EXPECT_EQ(server.messageCount(), 0);
            continue;
        }
        // The refused recipient is asked again on the same connection.
        mail.SendNow();
        // MAIL FROM appears once, so only the refused step was repeated and not the whole send.
        EXPECT_EQ(server.message(1).envelope,
                  "MAIL FROM:<loja@teste.com.br>\nRCPT TO:<cliente@teste.com.br>\n");
    }
}

TEST(ZURoMailTest, BackgroundSendsRunOneAtATime)
{
    SmtpServer server;
    MainThreadQueue mainThread;
    std::vector<std::pair<int, TMailStatus>> events;
    int finished = 0;
    // Owning pointers keep the three senders alive and at fixed addresses until all background
    // sends have finished.
    std::vector<std::unique_ptr<TZURoMail>> mails;
    for (int tag = 1; tag <= 3; ++tag) {
        auto mail = std::make_unique<TZURoMail>();
        aimAt(*mail, server, Mode::plain, "");
        // The copy that does the sending carries the tag along, which lets an event tell which
        // send it belongs to.
        mail->SetTag(tag);
        mail->MainThreadExecutor = mainThread.executor();
        mail->OnMailProcess = [&](TZURoMail& m, TMailStatus s) { events.emplace_back(m.Tag(), s); };
        mail->OnAfterMailProcess = [&](TZURoMail&) { ++finished; };
        mail->AddAddress("cliente" + std::to_string(tag) + "@teste.com.br");
        mail->AltBody().Add("texto");
        mails.push_back(std::move(mail));
    }
    // All three are started before the first pump, so they are waiting at the same time and could
    // mix their events.
    for (auto& mail : mails)
        mail->Send(true);
    // Counts finished sends; waiting for the first alone would leave events of the others in the
    // queue.
    ASSERT_TRUE(mainThread.pumpUntil([&] { return finished == 3; }));

    // Each send's events run from pmsStartProcess to pmsDone before the next begins.
    // Nine steps each: no copy recipients.
    ASSERT_EQ(events.size(), 3u * 9u);
    // Takes the events in blocks of nine and requires a single tag in each. The order of the three
    // sends among themselves is not checked.
    for (size_t i = 0; i < events.size(); i += 9) {
        SCOPED_TRACE(i);
        for (size_t j = i; j < i + 9; ++j)
            EXPECT_EQ(events[j].first, events[i].first);
        EXPECT_EQ(events[i].second, S::pmsStartProcess);
        EXPECT_EQ(events[i + 8].second, S::pmsDone);
    }
    EXPECT_EQ(server.messageCount(), 3);
}
