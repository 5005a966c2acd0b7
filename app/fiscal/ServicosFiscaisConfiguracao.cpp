/*
 * Sets up the NF-e, SAT, receipt printer and integrator components of the context and answers
 * their events. The set-up routines ask Ajustes for freshly computed values, from the
 * configuration, the terminal's CONFIGURACAO row and the environment, and copy them into the
 * components. Full components are reached through accessors that give null when the context holds
 * another implementation, and the routines then skip the steps that need one. Failures of the
 * certificate and SAT set-ups stay in FErroNFCe and FErroSAT, which PrepararNFCe and ExigirSAT
 * turn into exceptions before an issue.
 */
#include "ServicosFiscaisPrincipal.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "AppFuncoes.h"
#include "AppGetConnect.h"
#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "ImpressoraPos.h"
#include "PathMap.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "ZURoException.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoMail.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoSATCheckout.h"
#include "ZURoSATExtratoESCPOS.h"

// The set-up routines of TServicosFiscais (ServicosFiscaisPrincipal.h) and the
// components' events.

namespace
{

// Used twice for the same problem: shown to the operator when warnings are on, and kept in
// FErroNFCe so that PrepararNFCe throws this text.
const QString kSemCertificado =
    QStringLiteral("Atenção: Certificado digital não encontrado. \n"
                   "Informe Certificado e senha no sistema LOJAMESTRE: 1. Menu Configurações.\n"
                   "2. Parametros do sistema.\n"
                   "3. Parametros Operacionais.\n"
                   "--Certificado Digital--");

// Configured paths are Windows paths, so they pass through here before reaching the file system,
// as with the certificate's existence check and the SAT folders.
std::string Local(const QString& caminhoWindows)
{
    return platform::MapWindowsPath(caminhoWindows.toStdString());
}

// A file named by the environment that is not there: the set-up must not
// fall back to the real authority or the system's trust store unnoticed.
void ExigirArquivo(const QString& arquivo, const char* variavel, const char* descricao)
{
    // An empty name passes, since it means the variable was not set. A folder with the given name
    // fails, because isFile accepts files alone.
    if (!arquivo.isEmpty() && !QFileInfo(arquivo).isFile())
        throw EZURoException(std::string(descricao) + " (" + variavel + "): " + arquivo.toStdString());
}

} // namespace

// Reads the fiscal columns kept in the terminal's own database. A failed query throws EBancoDados,
// so a caller never mistakes a database error for an empty configuration.
TLinhaConfiguracaoFiscal LerLinhaConfiguracaoFiscal(QSqlDatabase terminal)
{
    QSqlQuery query(terminal);
    if (!query.exec(QStringLiteral("SELECT NFE_AMBIENTE, NFE_FORMAEMISSAO, SATMODELO, SATDLL, REGTRIBISSQN "
                                   "FROM CONFIGURACAO")))
        throw EBancoDados("Leitura da configuração fiscal do terminal: " +
                          query.lastError().text().toStdString());
    TLinhaConfiguracaoFiscal linha;
    // The first row is the one used. An empty table is not an error: the fields keep their initial
    // state and AjustesFiscais receives them that way.
    if (query.next()) {
        // Values are taken by position, so the order of the columns in the SELECT and these
        // indexes must change together. A NULL column becomes an empty string.
        linha.NFE_AMBIENTE = query.value(0).toString();
        linha.NFE_FORMAEMISSAO = query.value(1).toString();
        linha.SATMODELO = query.value(2).toString();
        linha.SATDLL = query.value(3).toString();
        linha.REGTRIBISSQN = query.value(4).toString();
    }
    return linha;
}

// Gives the operator's text for a component status. A status without a case gives an empty string,
// which ZURoNFe1StatusChange passes on as "do not show".
QString TextoStatusNFe(nfe::TStatusZURoNFe status)
{
    using S = nfe::TStatusZURoNFe;
    switch (status) {
    case S::stNFeStatusServico:
        return QStringLiteral("Verificando status do serviço...");
    case S::stNFeRecepcao:
        return QStringLiteral("Enviando dados da NFC-e...");
    case S::stNFeRetRecepcao:
        return QStringLiteral("Recebendo dados da NFC-e...");
    case S::stNFeConsulta:
        return QStringLiteral("Consultando NFe...");
    case S::stNFeCancelamento:
        return QStringLiteral("Enviando cancelamento de NFC-e...");
    case S::stNFeInutilizacao:
        return QStringLiteral("Enviando pedido de inutilização...");
    case S::stNFeRecibo:
        return QStringLiteral("Consultando recibo de lote...");
    case S::stNFeCadastro:
        return QStringLiteral("Consultando cadastro...");
    case S::stNFeEmail:
        return QStringLiteral("Enviando nota eletrônica por e-mail...");
    case S::stNFeCCe:
        return QStringLiteral("Enviando carta de correção eletrônica...");
    case S::stNFeEvento:
        return QStringLiteral("Enviando evento...");
    default:
        return {};
    }
}

void TServicosFiscais::Mensagem(const QString& texto, const QString& titulo, bool erro) const
{
    // The screen callback is optional; without it the message is dropped and the set-up goes on.
    if (FTela.MostrarMensagem)
        FTela.MostrarMensagem(texto, titulo, erro);
}

void TServicosFiscais::Log(const QString& linha) const
{
    if (FContexto.OnLog)
        FContexto.OnLog(linha);
}

// --- the full components ---------------------------------------------------------------

nfe::TZURoNFe* TServicosFiscais::NFe() const
{
    // The context holds the component through an interface. The cast gives null both for an empty
    // pointer and for an implementation that does not wrap the full component, so callers must
    // test the result. The pointer is borrowed; the context keeps the ownership.
    auto* nfe = dynamic_cast<TZURoNFeCheckout*>(FContexto.ZURoNFe1.get());
    return nfe ? &nfe->Componente() : nullptr;
}

TZURoSAT* TServicosFiscais::SAT() const
{
    // Same rule as NFe(): null means there is no full SAT component, and AplicarSAT then works
    // through the interface alone.
    auto* sat = dynamic_cast<TZURoSATCheckout*>(FContexto.ZURoSAT1.get());
    return sat ? &sat->Componente() : nullptr;
}

TZURoIntegrador* TServicosFiscais::Integrador() const
{
    auto* integrador = dynamic_cast<TZURoIntegradorCheckout*>(FContexto.FZURoIntegradorCeara.get());
    return integrador ? &integrador->Componente() : nullptr;
}

TZURoPosPrinter* TServicosFiscais::Impressora() const
{
    // Null here does not stop the printer set-up: port and timeout still go through the interface
    // in NFCePreparaImpressora.
    auto* impressora = dynamic_cast<TZURoPosPrinterAdaptador*>(FContexto.ZURoPosPrinter1.get());
    return impressora ? &impressora->Impressora() : nullptr;
}

// --- settings ----------------------------------------------------------------------------

TAjustesFiscais TServicosFiscais::Ajustes(int terminal)
{
    // Gathers the state that is not in the configuration itself, so that AjustesFiscais can derive
    // the settings from its arguments.
    TEstadoFiscal estado;
    estado.TipoVendaFiscal = FContexto.FTipoVendaFiscal;
    estado.NaturezaFiscal = FContexto.FNaturezaFiscal;
    estado.Contingencia = FContexto.FContigencia;
    // Zero stands for "the configured terminal": with TerminalPDV 2, Ajustes(0) works for terminal
    // 2 and Ajustes(5) for terminal 5.
    estado.Terminal = terminal != 0 ? terminal : FContexto.Configuracao.TerminalPDV;
    // Read again on each call. An unset variable gives an empty string, which ExigirArquivo
    // accepts.
    estado.NFeServicos = qEnvironmentVariable("PDV_NFE_SERVICOS");
    estado.NFeCA = qEnvironmentVariable("PDV_NFE_CA");
    // The CONFIGURACAO row is queried on every call, so a changed row counts from the next set-up
    // routine on. It also means that every routine calling Ajustes can throw EBancoDados.
    return AjustesFiscais(FContexto.Configuracao, LerLinhaConfiguracaoFiscal(FContexto.ConexaoTerminal()),
                          estado);
}

// The main window's design: what the components are set to once, before any
// routine runs.
void TServicosFiscais::AplicarProjeto()
{
    // A default-constructed TAjustesProjeto carries the design values, so a change of design is
    // made in that type and not here.
    const TAjustesProjeto p;
    const std::string sistema = p.Sistema.toStdString();
    nfe::TZURoNFe* nfe = NFe();
    if (nfe) {
        nfe::TConfiguracoesNFe& cfg = nfe->Configuracoes();
        cfg.Geral().SetSSLLib(p.NFeBibliotecas.SSLLib);
        cfg.Geral().SetModeloDF(p.NFeModeloDF);
        cfg.Arquivos().SetSepararPorAno(p.NFeSepararPorAno);
        cfg.Arquivos().SetSepararPorMes(p.NFeSepararPorMes);
        cfg.WebServices().SetQuebradeLinha(p.NFeQuebradeLinha.toStdString());
    }
    // Both DANFCe objects print the NFC-e on a roll 298 pixels wide, QR code and logo beside the text.
    for (nfe::TZURoNFeDANFCEClass* danfce :
         {static_cast<nfe::TZURoNFeDANFCEClass*>(FContexto.ZURoNFeDANFeESCPOS1.get()),
          static_cast<nfe::TZURoNFeDANFCEClass*>(FContexto.ZURoNFeDANFCeFortes1.get())}) {
        // Either print object may be absent from the context; the other one is still set.
        if (!danfce)
            continue;
        danfce->SetTipoDANFE(p.DANFCeTipo);
        danfce->SetLarguraBobina(p.DANFCeLarguraBobina);
        danfce->SetImprimeQRCodeLateral(p.DANFCeQRCodeLateral);
        danfce->SetImprimeLogoLateral(p.DANFCeLogoLateral);
        danfce->CasasDecimais().SetqCom(p.DANFCeCasasQuantidade);
        danfce->CasasDecimais().SetvUnCom(p.DANFCeCasasValorUnitario);
        danfce->SetSistema(sistema);
    }
    // The ESC/POS DANFCe is the NF-e component's receipt.
    if (nfe && FContexto.ZURoNFeDANFeESCPOS1)
        FContexto.ZURoNFeDANFeESCPOS1->SetZURoNFe(nfe);
    for (TZURoSATExtratoClass* extrato :
         {static_cast<TZURoSATExtratoClass*>(FContexto.ZURoSATExtratoESCPOS1.get()),
          FContexto.ZURoSATExtratoFortes1.get()})
        if (extrato)
            extrato->SetSistema(sistema);
    if (TZURoSAT* sat = SAT()) {
        sat->ConfigArquivos.PrefixoArqCFe = p.SATPrefixoCFe.toStdString();
        sat->ConfigArquivos.PrefixoArqCFeCanc = p.SATPrefixoCFeCanc.toStdString();
    }
    if (TZURoPosPrinter* impressora = Impressora()) {
        impressora->SetModelo(p.ImpressoraModelo);
        impressora->Device().SetNomeDocumento(p.ImpressoraNomeDocumento.toStdString());
    }
}

// Connects the components' events to this object. The handlers capture a copy of the shared cell
// FEu rather than this, and test the pointer inside it before each call. The cell therefore lives
// as long as the handlers do, and once it holds null a late event does nothing instead of reaching
// a destroyed object.
void TServicosFiscais::LigarEventos()
{
    const std::shared_ptr<TServicosFiscais*> eu = FEu;
    if (nfe::TZURoNFe* nfe = NFe())
        nfe->OnStatusChange = [eu] {
            if (*eu)
                (*eu)->ZURoNFe1StatusChange();
        };
    // The activation code and the signature are asked for through the interface, so they are
    // connected even when there is no full SAT component.
    FContexto.ZURoSAT1->SetOnGetcodigoDeAtivacao([eu](std::string& chave) {
        if (*eu)
            (*eu)->ZURoSAT1GetcodigoDeAtivacao(chave);
    });
    FContexto.ZURoSAT1->SetOnGetsignAC([eu](std::string& chave) {
        if (*eu)
            (*eu)->ZURoSAT1GetsignAC(chave);
    });
    TZURoSAT* sat = SAT();
    // The log, path and SEFAZ message events exist on the full component, so the wiring ends here
    // without one.
    if (!sat)
        return;
    sat->OnGravarLog = [eu](const std::string& linha, bool& tratado) {
        if (*eu)
            (*eu)->ZURoSAT1GravarLog(linha, tratado);
    };
    sat->OnCalcPath = [eu](std::string& path, const std::string& cnpj, TDateTime data) {
        if (*eu)
            (*eu)->ZURoSAT1CalcPath(path, cnpj, data);
    };
    sat->OnMensagemSEFAZ = [eu](int codigo, const std::string& mensagem) {
        if (*eu)
            (*eu)->ZURoSAT1MensagemSEFAZ(codigo, mensagem);
    };
}

// --- set-up routines ---------------------------------------------------------------------

void TServicosFiscais::SetCertificado()
{
    // The interactive form: a missing certificate file or schema folder is shown as a message and
    // does not throw. Other failures still raise an exception.
    AplicarCertificado(true);
}

// The form used before an NFC-e: no messages, but a problem that SetCertificado would merely show
// becomes an exception here.
void TServicosFiscais::PrepararNFCe()
{
    NFCePreparaImpressora();
    AplicarCertificado(false);
    // AplicarCertificado returns normally after noting a missing certificate file or missing
    // schemas, so the note has to be checked here or the issue would go on without them.
    if (!FErroNFCe.isEmpty())
        throw EZURoException(FErroNFCe.toStdString());
}

// Applies the NF-e settings to the component. Two problems are noted and the rest is still
// applied: a certificate file that is not there and schemas that could not be completed.
// Everything else throws. FErroNFCe is filled for NFC-e sales alone, so another fiscal nature does
// not leave an NFC-e error behind.
void TServicosFiscais::AplicarCertificado(bool avisar)
{
    const TRConfiguracao& c = FContexto.Configuracao;
    const bool fiscal = FContexto.FTipoVendaFiscal;
    const bool nfce = fiscal && FContexto.FNaturezaFiscal == QLatin1String("NFCE");
    // Cleared first, so that an error from an earlier attempt does not block issues after the
    // configuration is corrected.
    FErroNFCe.clear();
    try {
        const TAjustesFiscais ajustes = Ajustes();
        const TAjustesNFe& a = ajustes.NFe;
        if (!a.Erro.isEmpty())
            throw EZURoException(a.Erro.toStdString());
        if (nfce) {
            ExigirArquivo(a.IniServicos, "PDV_NFE_SERVICOS", "Tabela de serviços da NF-e não encontrada");
            ExigirArquivo(a.CABundle, "PDV_NFE_CA", "Arquivo das autoridades certificadoras não encontrado");
        }
        // True when a path is filled in but leads to no file. A certificate chosen by serial
        // number, with the path blank, is not missing. The test covers every fiscal nature, so the
        // warning can also appear outside NFC-e.
        const bool semArquivo = fiscal && !c.NFECertArquivo.trimmed().isEmpty() &&
                                !QFileInfo(QString::fromStdString(Local(c.NFECertArquivo))).isFile();
        if (semArquivo) {
            if (nfce)
                FErroNFCe = kSemCertificado;
            if (avisar)
                Mensagem(kSemCertificado, QStringLiteral("Atenção"));
        }
        // The schemas an NFC-e is validated with: a folder without them gets
        // the copy the program carries.
        if (nfce) {
            // CompletarSchemasNFe answers with an error text, empty when the folder is in order.
            // FPastaSchemasPrograma, when filled, replaces the program's usual source folder.
            const QString semSchemas = CompletarSchemasNFe(PastaSchemasNFCe(), FPastaSchemasPrograma.isEmpty()
                                                                                   ? PastaSchemasPrograma()
                                                                                   : FPastaSchemasPrograma);
            if (!semSchemas.isEmpty()) {
                // The first problem wins: with both certificate and schemas missing, FErroNFCe
                // keeps the certificate text, although both messages are shown when warnings are
                // on.
                if (FErroNFCe.isEmpty())
                    FErroNFCe = semSchemas;
                if (avisar)
                    Mensagem(semSchemas, QStringLiteral("Atenção"));
            }
        }

        if (nfe::TZURoNFe* nfe = NFe()) {
            nfe::TConfiguracoesNFe& cfg = nfe->Configuracoes();
            // Unloads the certificate in use before its file, serial number and password change,
            // so that the old one is not kept beside the new data.
            nfe->SSL().DescarregarCertificado();
            cfg.Certificados().SetArquivoPFX(a.ArquivoPFX.toStdString());
            cfg.Certificados().SetNumeroSerie(a.NumeroSerie.toStdString());
            cfg.Certificados().SetSenha(a.Senha.toStdString());
            // Empties the component's list of notes. Do not run this set-up while a note loaded
            // there is still needed.
            nfe->NotasFiscais().Clear();
            if (nfe::TZURoDFeDANFeReport* danfe = nfe->DANFE())
                danfe->SetTipoDANFE(a.TipoDANFE);
            cfg.Geral().SetModeloDF(a.ModeloDF);
            cfg.Geral().SetVersaoDF(a.VersaoDF);
            // Optional settings are written when they have a value; otherwise the component keeps
            // the one it had. The same holds for Ambiente below.
            if (a.VersaoQRCode)
                cfg.Geral().SetVersaoQRCode(*a.VersaoQRCode);
            cfg.Geral().SetIdCSC(a.IdCSC.toStdString());
            cfg.Geral().SetCSC(a.CSC.toStdString());
            if (a.Ambiente)
                cfg.WebServices().SetAmbiente(*a.Ambiente);
            cfg.WebServices().SetUF(a.UF.toStdString());
            cfg.WebServices().SetAguardarConsultaRet(static_cast<std::uint32_t>(a.AguardarConsultaRet));
            cfg.WebServices().SetTimeOut(a.TimeOut);
            cfg.WebServices().SetIntervaloTentativas(static_cast<std::uint32_t>(a.IntervaloTentativas));
            cfg.WebServices().SetTentativas(a.Tentativas);
            cfg.WebServices().SetAjustaAguardaConsultaRet(a.AjustaAguardaConsultaRet);
            cfg.WebServices().SetVisualizar(a.Visualizar);
            cfg.Geral().SetExibirErroSchema(a.ExibirErroSchema);
            cfg.Geral().SetFormatoAlerta(a.FormatoAlerta.toStdString());
            cfg.Geral().SetFormaEmissao(a.FormaEmissao);
        }
        // These two go through the interface, outside the block above, so they also reach an
        // implementation without the full component.
        ConfigurarSSLLib(*FContexto.ZURoNFe1, c.NFESSLTipo);
        ConfigurarSSLType(*FContexto.ZURoNFe1, c.NFETSL_TIPO);

        if (nfe::TZURoNFe* nfe = NFe()) {
            // The services table is read once per component: a change of file reads it again.
            if (FTabelaServicos != a.IniServicos) {
                // The file name must be set before the parameters and the services are loaded from
                // it.
                nfe->Configuracoes().Arquivos().SetIniServicos(a.IniServicos.toStdString());
                nfe->Configuracoes().WebServices().LerParams();
                nfe->LoadServicesIni(false);
                // Recorded after the loading succeeded: if LerParams or LoadServicesIni throws,
                // the next set-up sees a different name and tries again.
                FTabelaServicos = a.IniServicos;
            }
            nfe->SSL().SetCABundle(a.CABundle.toStdString());
            // A configured certificate opens now, so a PFX that does not open
            // with its password is told at the set-up, not at the first signature.
            const bool configurado =
                !c.NFECertArquivo.trimmed().isEmpty() || !c.NFECertSerie.trimmed().isEmpty();
            // Skipped when the file is already known to be missing, since the failed opening would
            // throw and replace the clearer message in FErroNFCe.
            if (nfce && configurado && !semArquivo)
                nfe->SSL().CarregarCertificado();
        }
    } catch (const std::exception& erro) {
        // Kept for later as well as rethrown: the caller hears of it now, and the text remains in
        // FErroNFCe until the next attempt clears it.
        if (nfce)
            FErroNFCe = QString::fromUtf8(erro.what());
        throw;
    }
}

// Gives the ESC/POS receipt its printer and copies the printer settings. The blocks alternate
// between the full printer, when there is one, and the interface, which takes the port and timeout
// for any implementation.
void TServicosFiscais::NFCePreparaImpressora()
{
    const TAjustesImpressora a = Ajustes().Impressora;
    TZURoPosPrinter* impressora = Impressora();
    if (nfe::TZURoNFeDANFeESCPOS* danfe = FContexto.ZURoNFeDANFeESCPOS1.get()) {
        // The pointer may be null, which leaves the receipt without a printer.
        danfe->SetPosPrinter(impressora);
        danfe->SetSistema(TAjustesProjeto{}.Sistema.toStdString());
        if (nfe::TZURoNFe* nfe = NFe())
            danfe->SetZURoNFe(nfe);
    }
    if (impressora) {
        impressora->SetModelo(a.Modelo);
        impressora->SetPorta(a.Porta.toStdString());
    }
    FContexto.ZURoPosPrinter1->Device().SetPorta(a.Porta);
    if (impressora) {
        impressora->SetColunasFonteNormal(a.ColunasFonteNormal);
        impressora->SetEspacoEntreLinhas(static_cast<std::uint8_t>(a.EspacoEntreLinhas));
        impressora->SetLinhasBuffer(a.LinhasBuffer);
        impressora->SetLinhasEntreCupons(a.LinhasEntreCupons);
    }
    FContexto.ZURoPosPrinter1->Device().SetTimeOut(a.TimeOutSegundos);
    if (impressora) {
        impressora->SetControlePorta(a.ControlePorta);
        impressora->SetCortaPapel(a.CortaPapel);
        impressora->SetIgnorarTags(a.IgnorarTags);
        impressora->SetTraduzirTags(a.TraduzirTags);
        impressora->SetVerificarImpressora(a.VerificarImpressora);
    }
}

void TServicosFiscais::ConfigurarIntegrador()
{
    const TAjustesIntegrador a = Ajustes().Integrador;
    // Without Vincular the routine changes nothing, neither the integrator's settings nor a link
    // made earlier.
    if (!a.Vincular)
        return;
    IZURoIntegrador& integrador = *FContexto.FZURoIntegradorCeara;
    // Folders and timeout are set before the NF-e and SAT components receive the integrator, so
    // they never get it half configured.
    integrador.SetPastaInput(a.PastaInput);
    integrador.SetPastaOutput(a.PastaOutput);
    integrador.SetTimeout(a.Timeout);
    FContexto.ZURoNFe1->SetIntegrador(&integrador);
    FContexto.ZURoSAT1->SetIntegrador(&integrador);
}

void TServicosFiscais::verificastatusfiscal()
{
    // No value means there are no colours to apply, and the screen keeps those it has.
    const std::optional<TCoresEmissao> cores = Ajustes().Cores;
    if (cores && FContexto.OnCoresEmissao)
        FContexto.OnCoresEmissao(cores->Contingencia, cores->Normal);
}

// Sets up the SAT for a terminal, zero being the configured one. Outside a SAT sale it returns
// before touching FErroSAT; an old error left there does no harm, because ExigirSAT tests the same
// condition before using it.
void TServicosFiscais::ConfigurarSAT(int terminal)
{
    if (!FContexto.FTipoVendaFiscal || FContexto.FNaturezaFiscal != QLatin1String("SAT"))
        return;
    FErroSAT.clear();
    try {
        const TAjustesFiscais ajustes = Ajustes(terminal);
        if (!ajustes.SAT.Erro.isEmpty())
            throw EZURoException(ajustes.SAT.Erro.toStdString());
        AplicarSAT(ajustes);
    } catch (const std::exception& erro) {
        // The text is stored before rethrowing, so that a caller may catch the exception and let
        // the program go on while ExigirSAT still refuses to issue.
        FErroSAT = QString::fromUtf8(erro.what());
        throw;
    }
}

// Brings the SAT down, applies the settings and brings it up again. Inicializar must stay last, so
// that the library starts with the new model, library name, codes and folders.
void TServicosFiscais::AplicarSAT(const TAjustesFiscais& ajustes)
{
    const TAjustesSAT& a = ajustes.SAT;
    IZURoSAT& interface = *FContexto.ZURoSAT1;
    interface.DesInicializar();
    // Connected before Inicializar, so the handlers for the activation code and signature are in
    // place if they are asked for during the start.
    LigarEventos();
    TZURoSAT* sat = SAT();
    if (!sat) {
        // Without the full component there is nothing else to copy: the integrator is linked if
        // required and the interface is started.
        if (a.ConfigurarIntegradorAntes)
            ConfigurarIntegrador();
        interface.Inicializar();
        return;
    }
    sat->SetMAIL(FContexto.ZURoMail1.get());
    sat->CFe.TamanhoIdentacao = a.TamanhoIdentacao;
    sat->CFe.RetirarAcentos = a.RetirarAcentos;
    sat->Config.ide_numeroCaixa = a.ide_numeroCaixa;
    sat->Config.ide_CNPJ = a.ide_CNPJ.toStdString();
    sat->Config.emit_CNPJ = a.emit_CNPJ.toStdString();
    sat->Config.emit_IE = a.emit_IE.toStdString();
    sat->Config.emit_IM = a.emit_IM.toStdString();
    // When the settings ask for it, the integrator is linked before the model is chosen. Keep this
    // order.
    if (a.ConfigurarIntegradorAntes)
        ConfigurarIntegrador();
    // Modelo and ide_tpAmb must hold values here. ConfigurarSAT has already thrown if the settings
    // carry an Erro, so call this routine through it.
    sat->SetModelo(*a.Modelo);
    sat->Config.ide_tpAmb = *a.ide_tpAmb;

    // The report form for a print mode other than "PDV", when the program
    // has one; the ESC/POS extrato otherwise.
    TZURoSATExtratoClass* extrato = nullptr;
    // Both conditions count: when the report form is asked for but the context has none, the else
    // branch picks the ESC/POS extrato.
    if (TZURoSATExtratoClass* fortes = FContexto.ZURoSATExtratoFortes1.get(); a.ExtratoFortes && fortes) {
        fortes->SetImpressora(a.ImpressoraFortes.toStdString());
        fortes->SetMostraPreview(a.MostraPreview);
        extrato = fortes;
    } else if (TZURoSATExtratoESCPOS* escpos = FContexto.ZURoSATExtratoESCPOS1.get()) {
        escpos->SetPosPrinter(Impressora());
        escpos->SetImprimeQRCode(a.ImprimeQRCode);
        extrato = escpos;
    }
    // Null when the context has neither form, which is why the PDF path below is guarded.
    sat->SetExtrato(extrato);

    sat->SetNomeDLL(a.NomeDLL.toStdString());
    // The tax regime fields are optional: without a value the component's current one stays.
    if (a.emit_cRegTrib)
        sat->Config.emit_cRegTrib = *a.emit_cRegTrib;
    if (a.emit_cRegTribISSQN)
        sat->Config.emit_cRegTribISSQN = *a.emit_cRegTribISSQN;
    if (a.emit_indRatISSQN)
        sat->Config.emit_indRatISSQN = *a.emit_indRatISSQN;
    sat->Config.SetEhUTF8(a.EhUTF8);
    sat->Config.SetPaginaDeCodigo(static_cast<std::uint16_t>(a.PaginaDeCodigo));
    sat->Config.infCFe_versaoDadosEnt = a.infCFe_versaoDadosEnt;
    TZURoSATConfigArquivos& arquivos = sat->ConfigArquivos;
    arquivos.SalvarCFe = a.SalvarCFe;
    arquivos.SalvarCFeCanc = a.SalvarCFeCanc;
    arquivos.SalvarEnvio = a.SalvarEnvio;
    arquivos.SepararPorCNPJ = a.SepararPorCNPJ;
    arquivos.SetSepararPorDia(a.SepararPorDia);
    arquivos.SetSepararPorMes(a.SepararPorMes);
    arquivos.SepararPorAno = a.SepararPorAno;
    arquivos.SepararPorModelo = a.SepararPorModelo;
    // The three SAT folders are configured as Windows paths and are mapped before the component
    // writes to them.
    arquivos.SetPastaCFeVenda(Local(a.PastaCFeVenda));
    arquivos.SetPastaCFeCancelamento(Local(a.PastaCFeCancelamento));
    arquivos.SetPastaEnvio(Local(a.PastaEnvio));
    if (extrato)
        extrato->SetPathPDF(a.PathPDF.toStdString());
    sat->Inicializar();
}

// Tells whether an NFC-e sale has a certificate configured, by file or by serial number; one of
// them is enough, and blanks count as empty. It does not look for the file or open it, which is
// the work of AplicarCertificado. Other sales get true without a test.
bool TServicosFiscais::VerificarCertificado()
{
    const TRConfiguracao& c = FContexto.Configuracao;
    if (FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("NFCE") &&
        c.NFECertArquivo.trimmed().isEmpty() && c.NFECertSerie.trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Não há Certificado Digital configurado no LOJAMESTRE (retaguarda). Não será "
                                "possivel concluir a NFC-e. "),
                 QStringLiteral("Certificado Digital"));
        return false;
    }
    return true;
}

// --- what an issue needs of the set-up -------------------------------------------------------

void TServicosFiscais::ExigirSAT() const
{
    // Repeats the failure kept by ConfigurarSAT, so a SAT sale stops with the original reason. An
    // error kept from a SAT set-up does not affect a terminal that has since changed to another
    // nature.
    if (FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("SAT") &&
        !FErroSAT.isEmpty())
        throw EZURoException(FErroSAT.toStdString());
}

// --- events --------------------------------------------------------------------------------

void TServicosFiscais::ZURoNFe1StatusChange()
{
    nfe::TZURoNFe* nfe = NFe();
    if (!nfe || !FTela.MostrarStatusNFe)
        return;
    const QString texto = TextoStatusNFe(nfe->Status());
    // The last argument says whether to show the status: false for one without a text, so the
    // previous wording does not stay on the screen.
    FTela.MostrarStatusNFe(QStringLiteral("Enviando NFC-e"), texto, !texto.isEmpty());
}

// Reads the context when the component asks, so a code changed there counts without connecting the
// events again.
void TServicosFiscais::ZURoSAT1GetcodigoDeAtivacao(std::string& chave)
{
    // The SAT library takes it as an 8-bit string.
    chave = FContexto.FCodAtivacao.toLatin1().toStdString();
}

// Same 8-bit conversion as the activation code: characters outside Latin-1 do not survive it.
void TServicosFiscais::ZURoSAT1GetsignAC(std::string& chave)
{
    chave = FContexto.FAssinatura.toLatin1().toStdString();
}

// Copies the component's log line to the program's log. The handled flag is left as it came.
void TServicosFiscais::ZURoSAT1GravarLog(const std::string& linha, bool& /*tratado*/)
{
    Log(QString::fromStdString(linha));
}

// Just logs the folder worked out by the component. The path arrives by reference and could be
// changed here, but is left as it is.
void TServicosFiscais::ZURoSAT1CalcPath(std::string& path, const std::string& cnpj, TDateTime data)
{
    Log(QStringLiteral("O Path para o CNPJ: ") + QString::fromStdString(cnpj) + QStringLiteral(" Data: ") +
        QString::fromStdString(FormatDateDMY(data)) + QStringLiteral(" é: ") + QString::fromStdString(path));
}

void TServicosFiscais::ZURoSAT1MensagemSEFAZ(int codigo, const std::string& mensagem)
{
    // Code and text are joined by a hyphen, so code 12 with "Teste" shows as "12-Teste". The final
    // true marks it as an error on the screen.
    Mensagem(QString::number(codigo) + QStringLiteral("-") + QString::fromStdString(mensagem),
             QStringLiteral("Aviso"), true);
}
