#pragma once
// TZURoMail: composes a MIME e-mail (a plain-text body, an optional HTML body,
// files attached or inline, read and delivery receipts) and sends it over SMTP,
// trying each protocol step up to Attempts times and reporting its progress
// step by step. It can also send in the background, on a private copy of
// itself (TZURoMailThread).
//
// A plain-text message goes in AltBody; Body is sent only as HTML (IsHTML).
// After a send, successful or not, and after SaveToFile, the message content
// (recipients, subject, bodies, attachments) is cleared; the server settings,
// From and FromName stay.
//
// Failures: SendNow's SMTP failures go through RaiseMailError (GetLastSmtpError,
// pmsError, OnMailException, then the message is cleared). OnMailException may
// set ThrowIt false: the operation is then abandoned with EMailAbort, which
// callers treat as a silent abort (no message shown).
//
// Texts are UTF-8. DefaultCharset is the character set the text parts and
// encoded headers are written in; IDECharset is kept for the settings' sake
// (program texts are always UTF-8 here).
//
// Threads: one TZURoMail belongs to one thread. Background sends run on their
// own thread with a copy; one lock shared by every mail thread lets one of them
// send at a time. Their events run through MainThreadExecutor when one is set
// (the application's way to run a task on its main thread, e.g. Qt's
// QMetaObject::invokeMethod on a main-thread object; the worker waits until
// the task has run, so the executor must run every task it is given), else on
// the worker thread itself. A background send never throws to the caller: a
// failure reaches OnMailException (ThrowIt starts false) and OnMailProcess
// (pmsError), and without those it ends quietly.

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "StringList.h"
#include "ZURoBase.h"
#include "ZURoDFeVinculos.h"
#include "ZURoException.h"
#include "ZURoMailMime.h"
#include "ZURoMailSmtp.h"

enum class TMailAttachmentDisposition { adAttachment, adInline };

// Progress of a message; pmsSendReplyTo is never reported.
enum class TMailStatus {
    pmsStartProcess,
    pmsConfigHeaders,
    pmsAddingMimeParts,
    pmsLoginSMTP,
    pmsStartSends,
    pmsSendTo,
    pmsSendCC,
    pmsSendBCC,
    pmsSendReplyTo,
    pmsSendData,
    pmsLogoutSMTP,
    pmsDone,
    pmsError
};

// The silent abort of a mail operation whose error handler set ThrowIt false:
// the application's action guard ends the action without a message.
class EMailAbort : public std::exception
{
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// One file of the message: its name, description, bytes and disposition.
class TMailAttachment
{
  public:
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value) { FFileName = value; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& value) { FDescription = value; }
    // The file's bytes.
    const std::string& Stream() const { return FStream; }
    std::string& Stream() { return FStream; }
    TMailAttachmentDisposition Disposition() const { return FDisposition; }
    void SetDisposition(TMailAttachmentDisposition value) { FDisposition = value; }

    // Empties the names and the bytes.
    void Clear();
    void Assign(const TMailAttachment& Source);

  private:
    std::string FFileName;
    std::string FDescription;
    std::string FStream;
    TMailAttachmentDisposition FDisposition = TMailAttachmentDisposition::adInline;
};

// The message's attachments; the list owns them.
class TMailAttachments : public TZURoObjectList<TMailAttachment>
{
  public:
    TMailAttachments() : TZURoObjectList<TMailAttachment>(true) {}
    // A new attachment, added to the list.
    TMailAttachment* New();
    TMailAttachment* GetObject(int index) const { return GetItem(index); }
    void SetObject(int index, TMailAttachment* value) { SetItem(index, value); }
};

// The MIME message: its header (the To and CC recipients live there) and the
// part tree of the last build.
struct TMailMimeMess {
    TMailHeader Header;
    TMimePart MessagePart;
};

// The fiscal components reach it through IDFeMail (linked with SetMAIL).
class TZURoMail : public TZURoComponent, public IDFeMail
{
  public:
    using TMailNotifyEvent = std::function<void(TZURoMail& Sender)>;
    using TMailStatusEvent = std::function<void(TZURoMail& AMail, TMailStatus aStatus)>;
    using TMailExceptionEvent = std::function<void(TZURoMail& AMail, const std::exception& E, bool& ThrowIt)>;
    // Runs the task on the application's main thread, now or later.
    using TMailExecutor = std::function<void(std::function<void()> task)>;

    TZURoMail();
    ~TZURoMail() override;
    TZURoMail(const TZURoMail&) = delete;
    TZURoMail& operator=(const TZURoMail&) = delete;

    // Copies the settings, the events and the whole message. EZURoException
    // "Source must be TZURoMail" when Source is not a TZURoMail.
    void Assign(const TZURoComponent* Source);

    // --- Settings ---
    const std::string& Host() const { return FHost; }
    void SetHost(const std::string& value) { FHost = value; }
    const std::string& Port() const { return FPort; }
    void SetPort(const std::string& value) { FPort = value; }
    const std::string& Username() const { return FUsername; }
    void SetUsername(const std::string& value) { FUsername = value; }
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& value) { FPassword = value; }
    // Implicit TLS (smtps).
    bool SetSSL() const { return FSetSSL; }
    void SetSetSSL(bool value) { FSetSSL = value; }
    // STARTTLS, required before the login.
    bool SetTLS() const { return FSetTLS; }
    void SetSetTLS(bool value) { FSetTLS = value; }
    // File of the certificate authorities the server's certificate is checked
    // against; empty: the system's.
    const std::string& CABundle() const { return FCABundle; }
    void SetCABundle(const std::string& value) { FCABundle = value; }
    TMessPriority Priority() const { return FPriority; }
    void SetPriority(TMessPriority value) { FPriority = value; }
    bool ReadingConfirmation() const { return FReadingConfirmation; }
    void SetReadingConfirmation(bool value) { FReadingConfirmation = value; }
    bool DeliveryConfirmation() const { return FDeliveryConfirmation; }
    void SetDeliveryConfirmation(bool value) { FDeliveryConfirmation = value; }
    bool IsHTML() const { return FIsHTML; }
    void SetIsHTML(bool value) { FIsHTML = value; }
    bool UseThread() const { return FUseThread; }
    void SetUseThread(bool value) { FUseThread = value; }
    // Milliseconds for the connection and each reply; 0 leaves the SMTP
    // client's own (60 s).
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int value) { FTimeOut = value; }
    // Attempts of each protocol step; at least 1.
    std::uint8_t Attempts() const { return FAttempts; }
    void SetAttempts(std::uint8_t value) { FAttempts = value < 1 ? 1 : value; }
    const std::string& From() const { return FFrom; }
    void SetFrom(const std::string& value) { FFrom = value; }
    const std::string& FromName() const { return FFromName; }
    void SetFromName(const std::string& value) { FFromName = value; }
    const std::string& Subject() const { return FSubject; }
    void SetSubject(const std::string& value) override { FSubject = value; }
    TMimeChar DefaultCharset() const { return FDefaultCharset; }
    void SetDefaultCharset(TMimeChar value) { FDefaultCharset = value; }
    TMimeChar IDECharset() const { return FIDECharset; }
    void SetIDECharset(TMimeChar value) { FIDECharset = value; }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // --- Events ---
    // Before building the message.
    TMailNotifyEvent OnBeforeMailProcess;
    // After a successful send.
    TMailNotifyEvent OnAfterMailProcess;
    TMailStatusEvent OnMailProcess;
    TMailExceptionEvent OnMailException;
    // How background sends run their events on the main thread.
    TMailExecutor MainThreadExecutor;

    // --- Message ---
    TSmtpClient& SMTP() { return *FSMTP; }
    TMailMimeMess& MIMEMess() { return *FMIMEMess; }
    const TMailMimeMess& MIMEMess() const { return *FMIMEMess; }
    TMailAttachments& Attachments() { return *FAttachments; }
    const TMailAttachments& Attachments() const { return *FAttachments; }
    // The HTML body, sent only when IsHTML is set.
    platform::TStringList& Body() { return FBody; }
    const platform::TStringList& Body() const { return FBody; }
    void SetBody(const platform::TStringList& aBody) override { FBody.Assign(aBody); }
    // The plain-text body.
    platform::TStringList& AltBody() { return FAltBody; }
    void SetAltBody(const platform::TStringList& aAltBody) override { FAltBody.Assign(aAltBody); }
    const platform::TStringList& AltBody() const { return FAltBody; }
    platform::TStringList& ReplyTo() { return FReplyTo; }
    const platform::TStringList& ReplyTo() const { return FReplyTo; }
    platform::TStringList& BCC() { return FBCC; }
    const platform::TStringList& BCC() const { return FBCC; }
    // The text of the last sending error.
    const std::string& GetLastSmtpError() const { return FLastSmtpError; }

    // Adds a To recipient: "\"aName\" <aEmail>" when the name is not blank,
    // else every address of aEmail (split at ";", "," or "|").
    void AddAddress(const std::string& aEmail, const std::string& aName = {}) override;
    void AddCC(const std::string& aEmail, const std::string& aName = {}) override;
    void AddReplyTo(const std::string& aEmail, const std::string& aName = {}) override;
    void AddBCC(const std::string& aEmail) override;

    // A file by name; the description defaults to the file's name.
    void AddAttachment(const std::string& aFileName, const std::string& aDescription,
                       TMailAttachmentDisposition aDisposition = TMailAttachmentDisposition::adInline);
    void AddAttachment(const std::string& aFileName) override;
    // The whole content of a stream, read from its start, named by the
    // description ("file_" and the time when blank).
    void AddAttachment(std::istream* aStream, const std::string& aDescription,
                       TMailAttachmentDisposition aDisposition = TMailAttachmentDisposition::adInline);
    void AddAttachment(std::istream* aStream);
    // The same, inline.
    void AddAttachment(std::istream& aStream, const std::string& aDescription) override
    {
        AddAttachment(&aStream, aDescription, TMailAttachmentDisposition::adInline);
    }
    void ClearAttachments() override;

    // Clears the message: attachments, header, ReplyTo, BCC, Subject, Body and
    // AltBody.
    void Clear() override;
    // Builds the message into the MIME stream.
    void BuildMimeMess();

    void Send(bool UseThreadNow);
    void Send() override { Send(FUseThread); }
    // The SMTP conversation, on the calling thread.
    void SendNow();
    // Sends a copy of MailToClone on a new background thread.
    void SendInThread(const TZURoMail* MailToClone);

    // Builds the message, writes it to the file (when named) and clears it.
    void SaveToFile(const std::string& AFileName);
    // Copies the last built message into the stream; false when that fails.
    bool SaveToStream(std::ostream& AStream) const;

    void MailProcess(TMailStatus aStatus);

  protected:
    // Stores the text, reports pmsError, hands the error to
    // HandleMailException and clears the message in every case.
    [[noreturn]] void RaiseMailError(const std::string& aMsg);
    // OnMailException decides: ThrowIt false ends in EMailAbort; otherwise, and
    // without a handler, E is thrown.
    [[noreturn]] void HandleMailException(const EZURoException& E);

  private:
    void checkNoLineBreak(const std::string& aEmail);
    void addAddressList(const std::string& aText, platform::TStringList& aList);
    void addAddressEntry(const std::string& aEmail, const std::string& aName, platform::TStringList& aList);

    std::string FHost;
    std::string FPort;
    std::string FUsername;
    std::string FPassword;
    bool FSetSSL = false;
    bool FSetTLS = false;
    std::string FCABundle;
    TMessPriority FPriority = TMessPriority::MP_normal;
    bool FReadingConfirmation = false;
    bool FDeliveryConfirmation = false;
    bool FIsHTML = false;
    bool FUseThread = false;
    int FTimeOut = 0;
    std::uint8_t FAttempts = 3;
    std::string FFrom;
    std::string FFromName;
    std::string FSubject;
    TMimeChar FDefaultCharset = TMimeChar::UTF_8;
    TMimeChar FIDECharset = TMimeChar::CP1252;
    int FTag = 0;

    std::unique_ptr<TSmtpClient> FSMTP;
    std::unique_ptr<TMailMimeMess> FMIMEMess;
    std::unique_ptr<TMailAttachments> FAttachments;
    platform::TStringList FBody;
    platform::TStringList FAltBody;
    platform::TStringList FReplyTo;
    platform::TStringList FBCC;
    std::string FLastSmtpError;
    std::string FArqMIMe;
};

// Sends one private copy of a message on its own thread and frees it (and
// itself) at the end. One lock shared by every mail thread lets one send at a
// time. Events of the copy are forwarded to the handlers the copy had, through
// its MainThreadExecutor; a failure is handed to the error handler with ThrowIt
// false and the send then ends quietly.
class TZURoMailThread
{
  public:
    // Starts the thread at once; it owns the copy.
    static void Start(std::unique_ptr<TZURoMail> AMail);

  private:
    explicit TZURoMailThread(std::unique_ptr<TZURoMail> AMail);
    void Execute();
    // Runs the task through the copy's executor and waits for it.
    void synchronize(const std::function<void()>& task);

    std::unique_ptr<TZURoMail> FZURoMail;
    TMailStatus FStatus = TMailStatus::pmsStartProcess;
    std::string FException;
    bool FThrowIt = false;
    bool FTerminated = false;
    TZURoMail::TMailNotifyEvent FOnBeforeMailProcess;
    TZURoMail::TMailNotifyEvent FOnAfterMailProcess;
    TZURoMail::TMailStatusEvent FOnMailProcess;
    TZURoMail::TMailExceptionEvent FOnMailException;
};
