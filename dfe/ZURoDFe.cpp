/*
 * Builds the base component around two owned objects, a settings tree and a security facade, and
 * serves the derived document components with schema lookup, saving, mail and error reporting. The
 * tree is made first and the facade second, then ConfigurarSSL copies the settings across; from
 * then on the tree's setters forward their own changes. Failures in Gravar pass through
 * GerarException, which gives the log handler the chance to take them before it throws.
 * FindSchemaFile keeps the folder's file list between calls and reads it again when the configured
 * folder changes.
 */
#include "ZURoDFe.h"

#include <filesystem>
#include <istream>

#include "ZURoDFeException.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"

namespace fs = std::filesystem;

// An empty factory makes the protected constructor build a plain TConfiguracoes.
TZURoDFe::TZURoDFe() : TZURoDFe(TCriarConfiguracao{}) {}

TZURoDFe::TZURoDFe(const TCriarConfiguracao& CreateConfiguration)
{
    // The facade does not exist yet while the tree is being built, so setters run by the factory
    // change the tree alone. That is why ConfigurarSSL has to copy everything once FSSL is there.
    FPConfiguracoes =
        CreateConfiguration ? CreateConfiguration(*this) : std::make_unique<TConfiguracoes>(this);
    FSSL = std::make_unique<TDFeSSL>();
    ConfigurarSSL();
    // Resolves and stores the default services file name.
    FPConfiguracoes->Arquivos().IniServicos();
    FPIniParams = std::make_unique<platform::TMemIniFile>();
}

TZURoDFe::~TZURoDFe()
{
    // Unlinking removes this object from the linked components' notification lists; otherwise they
    // would later notify a destroyed object.
    SetMAIL(nullptr);
    SetIntegrador(nullptr);
    // The facade goes before the tree: the tree's setters no longer reach it.
    FSSL.reset();
}

// Copies the current state in full, so it can be called again after the tree was filled while the
// facade was out of reach. The namespace is the one value that comes from a virtual method and not
// from the tree.
void TZURoDFe::ConfigurarSSL()
{
    const TCertificadosConf& cert = FPConfiguracoes->Certificados();
    const TWebServicesConf& ws = FPConfiguracoes->WebServices();
    const TGeralConf& geral = FPConfiguracoes->Geral();
    FSSL->SetURLPFX(cert.URLPFX());
    FSSL->SetArquivoPFX(cert.ArquivoPFX());
    FSSL->SetDadosPFX(cert.DadosPFX());
    FSSL->SetNameSpaceURI(GetNameSpaceURI());
    FSSL->SetNumeroSerie(cert.NumeroSerie());
    FSSL->SetSenha(cert.Senha());
    FSSL->SetProxyHost(ws.ProxyHost());
    FSSL->SetProxyPort(ws.ProxyPort());
    FSSL->SetProxyUser(ws.ProxyUser());
    FSSL->SetProxyPass(ws.ProxyPass());
    FSSL->SetTimeOut(ws.TimeOut());
    FSSL->SetTimeOutPorThread(ws.TimeOutPorThread());
    FSSL->SetSSLCryptLib(geral.SSLCryptLib());
    FSSL->SetSSLHttpLib(geral.SSLHttpLib());
    FSSL->SetSSLXmlSignLib(geral.SSLXmlSignLib());
}

void TZURoDFe::SetMAIL(IDFeMail* AValue)
{
    // Setting the same sender again must not register this object with it a second time.
    if (AValue == FMAIL)
        return;
    if (FMAIL)
        FMAIL->RemoveFreeNotification(this);
    FMAIL = AValue;
    if (FMAIL)
        FMAIL->FreeNotification(this);
}

void TZURoDFe::SetIntegrador(IDFeIntegrador* AValue)
{
    if (AValue == FIntegrador)
        return;
    if (FIntegrador)
        FIntegrador->RemoveFreeNotification(this);
    FIntegrador = AValue;
    if (FIntegrador)
        FIntegrador->FreeNotification(this);
}

// Called by a linked component that is going away. It just drops the pointer, with no call back
// into the component. An object linked in both roles is cleared from both.
void TZURoDFe::Notification(TDFeComponenteVinculado* AComponent)
{
    // The cast to the common base makes the two addresses comparable, since a base part can lie at
    // another address than the interface FMAIL points to.
    if (FMAIL && static_cast<TDFeComponenteVinculado*>(FMAIL) == AComponent)
        FMAIL = nullptr;
    if (FIntegrador && static_cast<TDFeComponenteVinculado*>(FIntegrador) == AComponent)
        FIntegrador = nullptr;
}

// --- Schemas -------------------------------------------------------------------

std::string TZURoDFe::SchemaNameForService(const std::string&)
{
    return {};
}

// With "_v" as the separator, "nfe_v4.00.xsd" has it at 3, so the text starts at 5, ".xsd" is
// found at 9 and the four characters "4.00" are returned. Without ".xsd" the rest of the name is
// returned.
std::string TZURoDFe::SchemaVersionFromFileName(const std::string& ArqSchema)
{
    const size_t p = ArqSchema.find(FPSeparadorVersaoSchema);
    if (p == std::string::npos)
        return {};
    const size_t inicio = p + FPSeparadorVersaoSchema.size();
    // The search runs on a lower-case copy so that ".XSD" ends the version too; the text returned
    // is cut from the original.
    const size_t fim = LowerAscii(ArqSchema).find(".xsd", inicio);
    return ArqSchema.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

std::string TZURoDFe::FormatSchemaVersion(double Versao)
{
    // Callers see an empty text for "no version", so 0 never turns into "0.00" in a file name.
    if (Versao <= 0)
        return {};
    return FloatToTextWithSeparator(Versao, '.', "0.00");
}

double TZURoDFe::ParseSchemaVersion(const std::string& Texto)
{
    return TextToFloatOrDefault(Texto, 0);
}

// Versao is both the wanted version and the result. An exact name wins; failing that, a positive
// version falls back to the nearest lower one. With files for 2.00 and 3.10, asking for 4.00 gives
// 3.10 and sets Versao to 3.1. An empty NomeSchema returns early and leaves both output arguments
// untouched.
void TZURoDFe::FindSchemaFile(const std::string& NomeSchema, double& Versao, std::string& Arquivo)
{
    if (NomeSchema.empty())
        return;
    Arquivo.clear();
    double melhor = 0;
    std::string achado;

    const std::string pasta = FPConfiguracoes->Arquivos().PathSchemas();
    // The cached list belongs to one folder; a changed PathSchemas empties it so that the next
    // step scans the new folder.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.Clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.Empty()) {
        std::vector<std::string> nomes;
        ListFilesByMask(FPathSchemas + "*.xsd", nomes, false);
        // The list stays empty when this throws, so the next call scans the folder again.
        if (nomes.empty())
            throw EZURoDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + FPathSchemas);
        FListaDeSchemas.AddStrings(nomes);
        FListaDeSchemas.SetSorted(true);
    }

    // Version 0 asks for the bare name, such as "tipos.xsd"; version 4 asks for "tipos_v4.00.xsd".
    const std::string procurado =
        Versao != 0 ? NomeSchema + FPSeparadorVersaoSchema + FormatSchemaVersion(Versao) + ".xsd"
                    : NomeSchema + ".xsd";
    const int i = FListaDeSchemas.IndexOf(procurado);
    if (i >= 0) {
        achado = FListaDeSchemas[i];
        melhor = Versao;
    } else if (Versao > 0) {
        const std::string prefixo = NomeSchema + FPSeparadorVersaoSchema;
        for (const std::string& nome : FListaDeSchemas) {
            if (nome.compare(0, prefixo.size(), prefixo) != 0)
                continue;
            const double v = ParseSchemaVersion(SchemaVersionFromFileName(nome));
            // Keeps the highest version seen so far that does not exceed the wanted one; names
            // whose version text is no number parse as 0 and drop out.
            if (v > 0 && v > melhor && v <= Versao) {
                melhor = v;
                achado = nome;
            }
        }
    }

    Versao = melhor;
    // The folder already ends with a separator, as PathSchemas adds it, so plain joining gives the
    // full path.
    if (!achado.empty())
        Arquivo = pasta + achado;
}

std::string TZURoDFe::GetNomeModeloDFe()
{
    return {};
}

std::string TZURoDFe::GetNameSpaceURI()
{
    return {};
}

// --- E-mail ----------------------------------------------------------------------

void TZURoDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                           const platform::TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const platform::TStringList* sReplyTo,
                           const platform::TStringList* sBCC)
{
    // Checked before anything else, since every later step goes through the sender.
    if (!FMAIL)
        throw EZURoDFeException("Componente ZURoMail não associado");
    // Starts from an empty message so that recipients of an earlier call do not receive this one.
    FMAIL->Clear();
    FMAIL->AddAddress(sPara);
    FMAIL->SetSubject(sAssunto);
    if (sMensagem) {
        FMAIL->SetBody(*sMensagem);
        platform::TStringList alternativo;
        // The plain-text alternative is the same message with its markup tags removed. Without
        // sMensagem neither body is set.
        alternativo.SetText(StripMarkupTags(sMensagem->Text()));
        FMAIL->SetAltBody(alternativo);
    }
    FMAIL->ClearAttachments();
    if (StreamNFe)
        FMAIL->AddAttachment(*StreamNFe, NomeArq);
    if (Anexos)
        for (const std::string& arquivo : *Anexos)
            FMAIL->AddAttachment(arquivo);
    if (sCC)
        for (const std::string& email : *sCC)
            FMAIL->AddCC(email);
    if (sBCC)
        for (const std::string& email : *sBCC)
            FMAIL->AddBCC(email);
    if (sReplyTo)
        for (const std::string& email : *sReplyTo)
            FMAIL->AddReplyTo(email);
    FMAIL->Send();
}

// --- Saving and errors -------------------------------------------------------------

bool TZURoDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
                      const std::string& aPath, bool ConteudoEhUTF8)
{
    // Text is UTF-8 throughout, whether or not the caller says so: the one thing
    // to settle is the declaration.
    (void)ConteudoEhUTF8;
    // Any standard exception below, including the one for a missing name, ends up in
    // GerarException with the same heading.
    try {
        const fs::path caminho(NomeArquivo);
        const std::string nome = caminho.filename().string();
        // A path that ends in a separator has a folder but no file name, and is refused here.
        if (nome.empty())
            throw EZURoDFeException("Nome de arquivo não informado");
        std::string pasta = caminho.parent_path().string();
        // The folder is taken from the file name itself, then from aPath, then from the settings;
        // the first one that is not empty wins.
        if (pasta.empty())
            pasta = aPath;
        if (pasta.empty())
            pasta = FPConfiguracoes->Arquivos().PathSalvar();
        pasta = WithTrailingBackslash(pasta);

        const std::string texto = ConvertXmlToUTF8(DeleteAllOccurrences("<-><->", ConteudoXML));
        WriteBytesToFile(pasta + nome, texto, false, false, true);
        return true;
    } catch (const std::exception& E) {
        // Throws out of this handler unless the log handler took the error, so the false below is
        // reached just in the handled case.
        GerarException("Erro ao salvar.", &E);
        return false;
    }
}

void TZURoDFe::FazerLog(const std::string& Msg, bool& Tratado)
{
    // Whatever the caller passed in is overwritten, so without a handler or with an empty message
    // the answer is false.
    Tratado = false;
    if (!Msg.empty() && OnGerarLog)
        OnGerarLog(Msg, Tratado);
}

// Can return normally when the handler sets Tratado, so callers need a path for that case, as
// Gravar has. The "ERRO: " prefix goes to the log and not into the exception text.
void TZURoDFe::GerarException(const std::string& Msg, const std::exception* E)
{
    std::string texto = Msg;
    if (E)
        texto += "\r\n" + std::string(E->what());
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    if (!tratado)
        throw EZURoDFeException(texto, 0);
}
