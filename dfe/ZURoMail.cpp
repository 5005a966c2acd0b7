/*
 * Turns the fields of a mail component into one MIME text and delivers that text through an SMTP
 * client. The address and attachment methods only fill lists; the build step reads them and stores
 * the finished text, which both the sending and the saving methods then use. The SMTP steps run in
 * a fixed order (build, login, sender, recipients, data, logout), and a step that fails for good
 * leaves by exception, so later steps may rely on the earlier ones. A background send runs the
 * same code on a clone whose event handlers are wrapped, so the original object is not shared with
 * the worker thread.
 */
#include "ZURoMail.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <istream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "ZURoFiles.h"
#include "ZURoText.h"

namespace
{

// Lets one background send run at a time, across every mail component.
std::mutex& mailThreadLock()
{
    // A function-local static is created once, on first use, even when several threads arrive
    // together.
    static std::mutex lock;
    return lock;
}

// Written at construction and again by each build, so an XMailer value set by a caller does not
// reach the sent message.
const char* const kMailer = "Synapse - ZURoMail";

// Adds the line to the error text unless it is empty or already there.
void addErrorLine(std::string& errorText, const std::string& line)
{
    // Repeated attempts often fail alike: three logins refused with the same one-line reply leave
    // that line once in the text, not three times.
    if (line.empty())
        return;
    std::istringstream existing(errorText);
    // Lines are joined with CRLF but getline splits at LF only, so the CR left at the end must go
    // before the comparison.
    for (std::string l; std::getline(existing, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l == line)
            return;
    }
    if (!errorText.empty())
        errorText += "\r\n";
    errorText += line;
}

// The current time as "hhnnsszzz".
std::string timeStampHHNNSSZZZ()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part below one second, 0 to 999. At 14:05:09.007 the result is
    // "140509007", nine characters that fit the buffer with their terminator.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's own struct; localtime would use a shared one, which matters
    // because mail also runs on worker threads.
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// Removes the header lines of that name, so that a second build does not
// repeat them.
void removeCustomHeader(platform::TStringList& lines, const std::string& name)
{
    // Runs from the end so that a deletion does not shift the entries still to be visited. rfind
    // with position 0 matches only at the start of the line, and case counts.
    for (int i = lines.Count() - 1; i >= 0; --i)
        if (lines[i].rfind(name, 0) == 0)
            lines.Delete(i);
}

} // namespace

// --- TMailAttachment ----------------------------------------------------------

void TMailAttachment::Clear()
{
    // The disposition is left as it was; only the texts and bytes are emptied.
    FFileName.clear();
    FDescription.clear();
    FStream.clear();
}

// Copies the bytes too, so the two attachments are independent afterwards. A cloned mail relies on
// this when the original is cleared or destroyed during a background send.
void TMailAttachment::Assign(const TMailAttachment& Source)
{
    FFileName = Source.FFileName;
    FDescription = Source.FDescription;
    FStream = Source.FStream;
    FDisposition = Source.FDisposition;
}

// The returned pointer is only for filling in the entry. The list keeps ownership, so the caller
// must not delete it or use it after the list is cleared.
TMailAttachment* TMailAttachments::New()
{
    auto* attachment = new TMailAttachment();
    Add(attachment);
    return attachment;
}

// --- TZURoMail ----------------------------------------------------------------

TZURoMail::TZURoMail()
    : FSMTP(std::make_unique<TSmtpClient>()), FMIMEMess(std::make_unique<TMailMimeMess>()),
      FAttachments(std::make_unique<TMailAttachments>())
{
    FReplyTo.SetDelimiter(';');
    FReplyTo.SetStrictDelimiter(true);
    FBCC.SetDelimiter(';');
    FBCC.SetStrictDelimiter(true);
    FMIMEMess->Header.XMailer = kMailer;
}

TZURoMail::~TZURoMail()
{
    ClearAttachments();
}

// Does not copy the SMTP client, the built text, the part tree or the last error. The target keeps
// its own client, so anything set directly through SMTP() stays behind.
void TZURoMail::Assign(const TZURoComponent* Source)
{
    // The cast gives null for a null Source as well as for another component type, so both end in
    // the same exception.
    const auto* source = dynamic_cast<const TZURoMail*>(Source);
    if (!source)
        throw EZURoException("Source must be TZURoMail");
    // Without this check, ClearAttachments below would empty the very list that is about to be
    // copied.
    if (source == this)
        return;
    FHost = source->FHost;
    FPort = source->FPort;
    FUsername = source->FUsername;
    FPassword = source->FPassword;
    FSetSSL = source->FSetSSL;
    FSetTLS = source->FSetTLS;
    FCABundle = source->FCABundle;
    FPriority = source->FPriority;
    FReadingConfirmation = source->FReadingConfirmation;
    // A background send works on a copy: it must keep these two as well.
    FDeliveryConfirmation = source->FDeliveryConfirmation;
    FTimeOut = source->FTimeOut;
    FIsHTML = source->FIsHTML;
    FUseThread = source->FUseThread;
    FAttempts = source->FAttempts;
    FFrom = source->FFrom;
    FFromName = source->FFromName;
    FSubject = source->FSubject;
    FDefaultCharset = source->FDefaultCharset;
    FIDECharset = source->FIDECharset;
    // The handlers are copied with whatever they captured. Anything they hold by reference or
    // pointer must outlive a background send that uses this copy, and the Sender they receive is
    // then the copy, not the original.
    OnBeforeMailProcess = source->OnBeforeMailProcess;
    OnAfterMailProcess = source->OnAfterMailProcess;
    OnMailProcess = source->OnMailProcess;
    OnMailException = source->OnMailException;
    MainThreadExecutor = source->MainThreadExecutor;
    FTag = source->FTag;

    ClearAttachments();
    for (int i = 0; i < source->FAttachments->Count(); ++i)
        FAttachments->New()->Assign(*source->FAttachments->GetObject(i));
    FAltBody.Assign(source->FAltBody);
    FBody.Assign(source->FBody);
    FReplyTo.Assign(source->FReplyTo);
    FBCC.Assign(source->FBCC);

    // Subject, From, ReplyTo, Priority and the charset are not copied here, because BuildMimeMess
    // writes them into the header again from the component's fields.
    TMailHeader& header = FMIMEMess->Header;
    const TMailHeader& sourceHeader = source->FMIMEMess->Header;
    header.ToList.Assign(sourceHeader.ToList);
    header.CCList.Assign(sourceHeader.CCList);
    header.Organization = sourceHeader.Organization;
    header.CustomHeaders.Assign(sourceHeader.CustomHeaders);
    header.Date = sourceHeader.Date;
    header.XMailer = sourceHeader.XMailer;
}

void TZURoMail::MailProcess(TMailStatus aStatus)
{
    if (OnMailProcess)
        OnMailProcess(*this, aStatus);
}

// Both paths throw, so callers need no return after it. The message is not cleared here;
// RaiseMailError adds that for sending errors.
void TZURoMail::HandleMailException(const EZURoException& E)
{
    if (OnMailException) {
        // Starts true, so a handler that only logs the error and leaves the flag alone still lets
        // the exception reach the caller.
        bool throwIt = true;
        OnMailException(*this, E, throwIt);
        if (!throwIt)
            throw EMailAbort();
    }
    throw E;
}

void TZURoMail::RaiseMailError(const std::string& aMsg)
{
    // Stored before any event runs, so handlers can already read it. Clear does not touch it, and
    // neither does a later successful send.
    FLastSmtpError = aMsg;
    // The clearing waits for the stack to unwind, so the pmsError and exception handlers still see
    // the recipients and subject of the failed message. It also happens when a handler itself
    // throws.
    struct ClearAtExit {
        TZURoMail& mail;
        ~ClearAtExit() { mail.Clear(); }
    } clearAtExit{*this};
    MailProcess(TMailStatus::pmsError);
    HandleMailException(EZURoException(aMsg));
}

// The address given to AddAddress and its kin may hold no line break at all;
// a name may (it is written encoded).
void TZURoMail::checkNoLineBreak(const std::string& aEmail)
{
    // Passes the refusal to HandleMailException, so OnMailException can turn it into a silent
    // abort. The message composed so far stays in place.
    try {
        CheckAddressText(aEmail);
    } catch (const EZURoException& e) {
        HandleMailException(e);
    }
}

void TZURoMail::addAddressEntry(const std::string& aEmail, const std::string& aName,
                                platform::TStringList& aList)
{
    checkNoLineBreak(aEmail);
    if (TrimText(aName).empty()) {
        addAddressList(aEmail, aList);
        return;
    }
    aList.Add("\"" + aName + "\" <" + aEmail + ">");
}

void TZURoMail::addAddressList(const std::string& aText, platform::TStringList& aList)
{
    // Checked before trimming, so the test sees the text exactly as it was given.
    checkNoLineBreak(aText);
    const std::string text = TrimText(aText);
    std::vector<std::string> parts;
    const char delimiter = DetectDelimiter(text, ";,|");
    if (delimiter == ' ')
        parts.push_back(text);
    else
        SplitDelimitedIntoList(text, delimiter, parts, '"');
    for (std::string& part : parts)
        aList.Add(std::move(part));
}

void TZURoMail::AddAddress(const std::string& aEmail, const std::string& aName)
{
    addAddressEntry(aEmail, aName, FMIMEMess->Header.ToList);
}

void TZURoMail::AddCC(const std::string& aEmail, const std::string& aName)
{
    addAddressEntry(aEmail, aName, FMIMEMess->Header.CCList);
}

// Kept in its own list, not in the header; each build copies it over.
void TZURoMail::AddReplyTo(const std::string& aEmail, const std::string& aName)
{
    addAddressEntry(aEmail, aName, FReplyTo);
}

// These addresses are used only for the SMTP envelope. BuildMimeMess never writes them into the
// header, so the other recipients cannot see them in the message.
void TZURoMail::AddBCC(const std::string& aEmail)
{
    addAddressList(aEmail, FBCC);
}

// Reads the whole file at once, so it may change or vanish before the send without effect.
void TZURoMail::AddAttachment(const std::string& aFileName, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition)
{
    // With the error_code overload, a path that cannot be examined gives false instead of a
    // filesystem exception, and so ends in the same error as a missing file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aFileName, ec))
        HandleMailException(EZURoException("Add Attachment: File not Exists."));
    Bytes bytes;
    std::string failure;
    if (!ReadBytesFromFile(aFileName, bytes, failure))
        HandleMailException(EZURoException("Add Attachment: File not Exists."));
    if (!failure.empty())
        HandleMailException(EZURoException(failure));
    // The entry is created only after a complete read, so a failure above leaves the list
    // unchanged.
    TMailAttachment* attachment = FAttachments->New();
    attachment->SetFileName(aFileName);
    // For "/tmp/invoice.pdf" with a blank description, this gives "invoice.pdf". The description
    // also decides whether the HTML body can refer to the attachment, see BuildMimeMess.
    attachment->SetDescription(
        TrimText(aDescription).empty() ? std::filesystem::path(aFileName).filename().string() : aDescription);
    attachment->SetDisposition(aDisposition);
    attachment->Stream() = std::move(bytes);
}

void TZURoMail::AddAttachment(const std::string& aFileName)
{
    AddAttachment(aFileName, std::string(), TMailAttachmentDisposition::adInline);
}

void TZURoMail::AddAttachment(std::istream* aStream, const std::string& aDescription,
                              TMailAttachmentDisposition aDisposition)
{
    if (!aStream)
        HandleMailException(EZURoException("Add Attachment: Access Violation."));
    const std::string description =
        TrimText(aDescription).empty() ? "file_" + timeStampHHNNSSZZZ() : aDescription;
    // seekg does nothing on a stream in a failed state, so the flags are reset first; a stream
    // that was already read to its end can then be read again.
    aStream->clear();
    aStream->seekg(0, std::ios::beg);
    // Stream buffer iterators take the raw bytes without skipping white space. The extra
    // parentheses keep the line from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(*aStream)), std::istreambuf_iterator<char>());
    TMailAttachment* attachment = FAttachments->New();
    // The description doubles as the file name, and the build looks up the MIME type from that
    // name, so it should carry a fitting extension.
    attachment->SetFileName(description);
    attachment->SetDescription(description);
    attachment->SetDisposition(aDisposition);
    attachment->Stream() = std::move(bytes);
}

void TZURoMail::AddAttachment(std::istream* aStream)
{
    AddAttachment(aStream, std::string(), TMailAttachmentDisposition::adInline);
}

void TZURoMail::ClearAttachments()
{
    FAttachments->Clear();
}

// The built text in FArqMIMe is kept on purpose of use by SaveToStream, which can still deliver it
// after a send or SaveToFile.
void TZURoMail::Clear()
{
    ClearAttachments();
    FMIMEMess->Header.Clear();
    FMIMEMess->MessagePart = TMimePart();
    FReplyTo.Clear();
    FBCC.Clear();
    FSubject.clear();
    FBody.Clear();
    FAltBody.Clear();
}

void TZURoMail::BuildMimeMess()
{
    // Runs before any field is read, so the handler can still change the recipients, bodies or
    // attachments of this message.
    if (OnBeforeMailProcess)
        OnBeforeMailProcess(*this);
    MailProcess(TMailStatus::pmsStartProcess);
    MailProcess(TMailStatus::pmsConfigHeaders);

    TMailHeader& header = FMIMEMess->Header;
    header.CharsetCode = FDefaultCharset;
    header.Subject = FSubject;
    header.From = TrimText(FFromName).empty() ? FFrom : "\"" + FFromName + "\" <" + FFrom + ">";
    header.ReplyTo.Assign(FReplyTo);
    header.Priority = FPriority;
    removeCustomHeader(header.CustomHeaders, "Disposition-Notification-To:");
    removeCustomHeader(header.CustomHeaders, "Return-Receipt-To:");
    const std::string fromHeader =
        header.From.empty() ? std::string() : EncodeAddressEntry(header.From, FDefaultCharset);
    // Each receipt line goes in at index 0, so with both options on, Return-Receipt-To stands
    // above Disposition-Notification-To.
    if (FReadingConfirmation)
        header.CustomHeaders.Insert(0, "Disposition-Notification-To: " + fromHeader);
    if (FDeliveryConfirmation)
        header.CustomHeaders.Insert(0, "Return-Receipt-To: " + fromHeader);
    header.XMailer = kMailer;

    MailProcess(TMailStatus::pmsAddingMimeParts);
    // Decides the shape of the tree. With HTML and plain text both present, the root is
    // "alternative" and holds the plain text and a "related" part with the HTML and the
    // attachments. In every other case the root is "mixed" and holds all parts directly.
    const bool alternative = FIsHTML && !FBody.Empty() && !FAltBody.Empty();

    TMimePart& root = FMIMEMess->MessagePart;
    // Starts from an empty tree, otherwise a second build would append its parts to those of the
    // first.
    root = TMimePart();
    root.Primary = "multipart";
    root.Secondary = alternative ? "alternative" : "mixed";

    // The plain text must come before the HTML: in multipart/alternative the last version a reader
    // can show is the preferred one.
    if (!FAltBody.Empty()) {
        TMimePart& text = root.AddSubPart();
        text.Primary = "text";
        text.Secondary = "plain";
        text.Charset = FDefaultCharset;
        text.Description = "Message text";
        text.Disposition = "inline";
        text.Content = ConvertUtf8ToCharset(FAltBody.Text(), FDefaultCharset);
    }

    // Points into the tree. Nothing is added to the root once "related" exists, so the pointer
    // does not depend on how the root stores its children; keep that order when adding parts.
    TMimePart* parent = &root;
    if (alternative) {
        TMimePart& related = root.AddSubPart();
        related.Primary = "multipart";
        related.Secondary = "related";
        parent = &related;
    }

    if (FIsHTML && !FBody.Empty()) {
        TMimePart& html = parent->AddSubPart();
        html.Primary = "text";
        html.Secondary = "html";
        html.Charset = FDefaultCharset;
        html.Description = "HTML text";
        html.Disposition = "inline";
        html.Content = ConvertUtf8ToCharset(FBody.Text(), FDefaultCharset);
    }

    // Lowered once here rather than for each attachment, and only when there is HTML to search.
    const std::string lowerBody = FIsHTML ? LowerAscii(FBody.Text()) : std::string();
    for (int i = 0; i < FAttachments->Count(); ++i) {
        const TMailAttachment& attachment = *FAttachments->GetObject(i);
        TMimePart& part = parent->AddSubPart();
        const std::string fileName = std::filesystem::path(attachment.FileName()).filename().string();
        const std::string type = MimeTypeFromFileName(fileName);
        // "image/png" is cut into "image" and "png".
        const size_t slash = type.find('/');
        part.Primary = type.substr(0, slash);
        part.Secondary = type.substr(slash + 1);
        part.Description = attachment.Description();
        part.Disposition =
            attachment.Disposition() == TMailAttachmentDisposition::adInline ? "inline" : "attachment";
        // Looks for a colon followed by the description, ignoring ASCII case: an attachment
        // described as "logo.png" matches src="cid:LOGO.PNG". Only then does the part get a
        // Content-ID for the HTML to refer to.
        if (FIsHTML && lowerBody.find(":" + LowerAscii(attachment.Description())) != std::string::npos)
            part.ContentID = attachment.Description();
        part.FileName = fileName;
        // Copied, not moved, so the attachment is still complete for another build.
        part.Content = attachment.Stream();
    }

    FArqMIMe = EncodeMailMessage(header, root);
}

// In the threaded case it is the clone that is cleared after sending; this object keeps its
// recipients, bodies and attachments.
void TZURoMail::Send(bool UseThreadNow)
{
    if (UseThreadNow)
        SendInThread(this);
    else
        SendNow();
}

void TZURoMail::SendNow()
{
    // The connection never outlives the send, whatever happens.
    struct DisconnectAtExit {
        TSmtpClient& smtp;
        ~DisconnectAtExit() { smtp.Disconnect(); }
    } disconnectAtExit{*FSMTP};

    // Errors found while building are rerouted through RaiseMailError, so they are reported and
    // the message cleared as for an SMTP failure, before any connection is opened.
    try {
        BuildMimeMess();
        // The BCC entries are not part of what the build encodes, so they are checked separately
        // here.
        for (const std::string& entry : FBCC)
            CheckMailAddress(entry);
    } catch (const EZURoException& e) {
        RaiseMailError(e.what());
    }
    if (FTimeOut > 0) {
        FSMTP->Timeout = FTimeOut;
        FSMTP->ConnectTimeout = FTimeOut;
    }

    // Reported before the host is checked, so a missing host shows handlers pmsLoginSMTP and then
    // pmsError.
    MailProcess(TMailStatus::pmsLoginSMTP);
    if (TrimText(FHost).empty())
        RaiseMailError("SMTP Error: Server not informed");
    TSmtpClient& smtp = *FSMTP;
    smtp.TargetHost = TrimText(FHost);
    smtp.TargetPort = TrimText(FPort);
    smtp.Username = FUsername;
    smtp.Password = FPassword;
    smtp.FullSSL = FSetSSL;
    smtp.AutoTLS = FSetTLS;
    smtp.CABundle = FCABundle;
    // The client object is reused from one send to the next, so a true left by an earlier message
    // must be reset.
    smtp.DeliveryStatusNotification = false;

    std::string errorText;
    bool ok = false;
    // Stops at the first success. SetAttempts keeps the count at 1 or more, so at least one login
    // is tried.
    for (int attempt = 0; attempt < FAttempts && !ok; ++attempt) {
        ok = smtp.Login();
        if (!ok) {
            addErrorLine(errorText, smtp.ResultString);
            if (smtp.ErrorCode != 0)
                addErrorLine(errorText, std::to_string(smtp.ErrorCode) + " - " + smtp.ErrorText);
        }
    }
    if (!ok)
        RaiseMailError("SMTP Error: Unable to Login.\r\n" + errorText);

    // Can only be asked after the login, since the server lists its capabilities during that
    // exchange. The flag is set before the envelope commands, which are the ones that carry the
    // DSN options.
    if (FDeliveryConfirmation) {
        if (!smtp.FindCap("DSN"))
            RaiseMailError("SMTP Error: The SMTP Server does not support Delivery Status Notification");
        smtp.DeliveryStatusNotification = true;
    }

    // One protocol step, tried up to Attempts times; after each failure the
    // server's reply (or, when none came, the transport's error) joins the text.
    auto step = [&](const std::function<bool()>& run, const char* failure) {
        // Fresh for each step, so errors overcome by a retry in an earlier step do not appear in a
        // later failure. Returning means success; running out of attempts throws.
        std::string stepErrors;
        for (int attempt = 0; attempt < FAttempts; ++attempt) {
            if (run())
                return;
            if (!smtp.ResultString.empty())
                addErrorLine(stepErrors, smtp.ResultString);
            else if (smtp.ErrorCode != 0)
                addErrorLine(stepErrors, std::to_string(smtp.ErrorCode) + " - " + smtp.ErrorText);
        }
        RaiseMailError(std::string(failure) + "\r\n" + stepErrors);
    };

    MailProcess(TMailStatus::pmsStartSends);
    step([&] { return smtp.MailFrom(TrimText(FFrom)); }, "SMTP Error: Unable to send MailFrom.");

    MailProcess(TMailStatus::pmsSendTo);
    // One recipient refused on every attempt abandons the message for all of them, because the
    // data has not been sent yet. An empty To list simply adds no recipient here.
    for (const std::string& entry : FMIMEMess->Header.ToList)
        step([&] { return smtp.MailTo(EnvelopeAddress(entry)); }, "SMTP Error: Unable to send MailTo.");

    if (!FMIMEMess->Header.CCList.Empty()) {
        MailProcess(TMailStatus::pmsSendCC);
        for (const std::string& entry : FMIMEMess->Header.CCList)
            step([&] { return smtp.MailTo(EnvelopeAddress(entry)); }, "SMTP Error: Unable to send CC list.");
    }

    if (!FBCC.Empty()) {
        MailProcess(TMailStatus::pmsSendBCC);
        for (const std::string& entry : FBCC)
            step([&] { return smtp.MailTo(EnvelopeAddress(entry)); }, "SMTP Error: Unable to send BCC list.");
    }

    MailProcess(TMailStatus::pmsSendData);
    // Sends the text built at the start. A status handler that edits the subject or bodies after
    // the build no longer affects it.
    step([&] { return smtp.MailData(FArqMIMe); }, "SMTP Error: Unable to send Mail data.");

    MailProcess(TMailStatus::pmsLogoutSMTP);
    // The data step has succeeded by now, so an error with this text concerns the closing of the
    // session.
    step([&] { return smtp.Logout(); }, "SMTP Error: Unable to Logout.");

    MailProcess(TMailStatus::pmsDone);
    // Declared before the event so that OnAfterMailProcess still sees the whole message, and so
    // that it is cleared even if the handler throws.
    struct ClearAtExit {
        TZURoMail& mail;
        ~ClearAtExit() { mail.Clear(); }
    } clearAtExit{*this};
    if (OnAfterMailProcess)
        OnAfterMailProcess(*this);
}

// The clone is made on the calling thread before the worker starts, so the caller may change or
// destroy the original as soon as this returns. A null argument throws directly, without going
// through OnMailException.
void TZURoMail::SendInThread(const TZURoMail* MailToClone)
{
    if (!MailToClone)
        throw EZURoException("MailToClone not specified");
    auto copy = std::make_unique<TZURoMail>();
    copy->Assign(MailToClone);
    TZURoMailThread::Start(std::move(copy));
}

// With an empty name nothing is written, but the message is still built and cleared, and its text
// can be fetched with SaveToStream.
void TZURoMail::SaveToFile(const std::string& AFileName)
{
    BuildMimeMess();
    if (!AFileName.empty()) {
        // Binary mode keeps the line endings of the message exactly as built.
        std::ofstream file(AFileName, std::ios::binary | std::ios::trunc);
        file << FArqMIMe;
        // Closed before the test because buffered bytes may fail only when flushed. A failed open
        // also shows up in the same test.
        file.close();
        if (!file) {
            Clear();
            throw EZURoException("Unable to write the message to " + AFileName);
        }
    }
    Clear();
}

// Writes what the last build left, and nothing if there was none. The catch covers streams set to
// throw on errors; the stream is not flushed here.
bool TZURoMail::SaveToStream(std::ostream& AStream) const
{
    try {
        AStream.write(FArqMIMe.data(), static_cast<std::streamsize>(FArqMIMe.size()));
        return static_cast<bool>(AStream);
    } catch (...) {
        return false;
    }
}

// --- TZURoMailThread ------------------------------------------------------------

TZURoMailThread::TZURoMailThread(std::unique_ptr<TZURoMail> AMail) : FZURoMail(std::move(AMail)) {}

void TZURoMailThread::Start(std::unique_ptr<TZURoMail> AMail)
{
    // Uses new because make_unique cannot reach the private constructor.
    std::unique_ptr<TZURoMailThread> thread(new TZURoMailThread(std::move(AMail)));
    // The thread owns its object and frees it when it ends.
    std::thread([self = std::move(thread)]() mutable { self->Execute(); }).detach();
}

void TZURoMailThread::synchronize(const std::function<void()>& task)
{
    const TZURoMail::TMailExecutor executor = FZURoMail->MainThreadExecutor;
    if (!executor) {
        task();
        return;
    }
    // The promise is shared because std::function needs a copyable task, and the executor may
    // still hold its copy after this method has returned.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    executor([task, done] {
        // An exception from a handler is stored and thrown again by get() on the worker, so it
        // does not escape into the main thread's loop.
        try {
            task();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    // The wait is also what keeps the tasks valid: they capture the worker's local variables by
    // reference.
    finished.get();
}

void TZURoMailThread::Execute()
{
    TZURoMail& mail = *FZURoMail;
    // The original handlers are saved before the wrappers below replace them; otherwise a wrapper
    // would end up calling itself.
    FOnBeforeMailProcess = mail.OnBeforeMailProcess;
    FOnAfterMailProcess = mail.OnAfterMailProcess;
    FOnMailProcess = mail.OnMailProcess;
    FOnMailException = mail.OnMailException;

    // Held for the whole send, including the time spent in handlers. A handler must not wait for
    // another background send to finish, since that one is waiting for this lock.
    std::lock_guard<std::mutex> lock(mailThreadLock());
    mail.OnBeforeMailProcess = [this](TZURoMail& sender) {
        if (FOnBeforeMailProcess)
            synchronize([&] { FOnBeforeMailProcess(sender); });
    };
    mail.OnAfterMailProcess = [this](TZURoMail& sender) {
        if (FOnAfterMailProcess)
            synchronize([&] { FOnAfterMailProcess(sender); });
    };
    mail.OnMailProcess = [this](TZURoMail& sender, TMailStatus status) {
        FStatus = status;
        if (FOnMailProcess)
            synchronize([&] { FOnMailProcess(sender, status); });
    };
    mail.OnMailException = [this](TZURoMail& sender, const std::exception& e, bool& throwIt) {
        FException = e.what();
        // The handler may change this flag, but its choice is not passed on: HandleMailException
        // always gets false and throws EMailAbort, which the catch below absorbs.
        FThrowIt = false;
        if (FOnMailException)
            synchronize([&] { FOnMailException(sender, e, FThrowIt); });
        // The copy never throws: the background send ends quietly.
        throwIt = false;
    };
    // A handler that calls Send() on the copy then sends on this thread instead of starting
    // another one.
    mail.SetUseThread(false);

    try {
        if (!FTerminated)
            mail.SendNow();
    } catch (...) {
        // Ends here: a handler saw the failure, or nobody asked to.
    }
    // Frees the copy, and with it the wrappers that point to this object, while the lock is still
    // held.
    FZURoMail.reset();
    FTerminated = true;
}
