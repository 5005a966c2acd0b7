#include "EmissorNFCe.h"

#include <exception>
#include <string>
#include <vector>

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "Money.h"
#include "NFCeVenda.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "ServicosSAT.h"
#include "ZURoDFeSSL.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"
#include "fisNotasFiscais.h"
#include "nfeAutorizacao.h"
#include "nfeConfiguracoes.h"
#include "nfeConsulta.h"
#include "nfeWebServices.h"

namespace
{

// The statuses after which the sale needs no message: the accepted list of
// the authority's answers, compared as fixed-point values.
const std::vector<double> kAceitos = {100, 110, 150, 301, 302};

// A local file name in the Windows form the back office stores
// ("C:\LOJAMESTRE\NFCe\Geradas\..."); a path outside the drive root stays as it is.
QString FormaWindows(const std::string& local)
{
    return QString::fromStdString(platform::WindowsPathOf(local));
}

QString Texto(const std::string& s)
{
    return QString::fromStdString(s);
}

// The kept versions of a document's file: "<file>.v1", "<file>.v2"...
QString Versao(const QString& arquivo, int n)
{
    return arquivo + QStringLiteral(".v%1").arg(n);
}

int UltimaVersao(const QString& arquivo)
{
    int n = 0;
    while (QFileInfo::exists(Versao(arquivo, n + 1)))
        ++n;
    return n;
}

// The way to keep selling while the authority does not take documents.
const char* const kComoContingencia =
    "Para continuar vendendo sem a SEFAZ, tecle CTRL+X e finalize (F5): a venda é emitida em contingência.";
// The same once the till is in contingency mode: the next F5 asks again whether to issue the sale
// off-line under a new number.
const char* const kComoEmContingencia =
    "Para continuar vendendo sem a SEFAZ, finalize (F5) e responda Sim à pergunta: a venda é emitida em "
    "contingência com um novo número.";

const char* const kVendaAberta =
    " A venda continua aberta: finalize novamente (F5) para consultar a nota antes de qualquer novo "
    "envio.\n";

} // namespace

bool StatusAutorizada(int cStat)
{
    return cStat == 100 || cStat == 150;
}

bool StatusDenegada(int cStat)
{
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

QString StatusMotivo(int cStat, const std::string& xMotivo)
{
    return QStringLiteral("%1 - %2").arg(cStat).arg(QString::fromStdString(xMotivo));
}

namespace
{

// An answer that says "try later" names the way to keep selling meanwhile.
QString ComContingencia(const QString& situacao, int cStat)
{
    return TentarMaisTarde(cStat) ? situacao + QStringLiteral("\n") + QString::fromUtf8(kComoContingencia)
                                  : situacao;
}

} // namespace

bool StatusCancelada(int cStat)
{
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

bool RecusaDefinitiva(int cStat)
{
    // Below 200: the batch's and the services' own statuses (received, in process, stopped...).
    if (cStat < 200 || cStat == 204 || cStat == 206 || cStat == 539 || StatusDenegada(cStat))
        return false;
    // Consumption beyond the allowed rate, an error of the service: try later.
    return cStat != 656 && cStat != 999;
}

bool TentarMaisTarde(int cStat)
{
    if (cStat == 656 || cStat == 999)
        return true;
    if (cStat <= 0 || cStat >= 200 || (cStat >= 103 && cStat <= 105) || cStat == 102)
        return false;
    return !StatusAutorizada(cStat) && !StatusDenegada(cStat) && !StatusCancelada(cStat);
}

std::string EnviarNFCe(nfe::TZURoNFe& componente, const QDateTime& agora)
{
    try {
        componente.SSL().CarregarCertificado();
        componente.Enviar(DataHoraLote(agora).toStdString(), false, true, false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void EnviarRespostaFiscalNFCe(TContextoPrincipal& contexto,
                              const std::function<void(const QString& texto)>& mensagem)
{
    if (contexto.Configuracao.UF != QLatin1String("CE") || !contexto.FZURoIntegradorCeara)
        return;
    try {
        EnviarRespostaFiscal(*contexto.FZURoIntegradorCeara, contexto.Configuracao, 0, {}, {}, {}, {}, {},
                             {});
    } catch (const std::exception& e) {
        if (mensagem)
            mensagem(QStringLiteral("Falha ao enviar a resposta fiscal ao Integrador: ") +
                     QString::fromUtf8(e.what()));
        if (contexto.OnLog)
            contexto.OnLog(QStringLiteral("Resposta fiscal da NFC-e não enviada: ") +
                           QString::fromUtf8(e.what()));
    }
}

void GravarArquivoNFCe(nfe::TZURoNFe& componente, nfe::NotaFiscal& nota, const std::string& arquivo)
{
    std::string caminho = arquivo;
    try {
        if (caminho.empty()) {
            caminho = nota.CalcularNomeArquivoCompleto();
            nota.NomeArq = caminho;
        }
        if (nota.XMLOriginal().empty())
            nota.GerarXML();
        if (!componente.Gravar(caminho, nota.XMLOriginal()))
            throw EZURoException("falha ao gravar");
    } catch (const std::exception& e) {
        throw EZURoException("O arquivo da NFC-e não pôde ser gravado em \"" + caminho + "\": " + e.what());
    }
}

bool CarregarArquivoNFCe(nfe::TZURoNFe& componente, const QString& arquivoWindows)
{
    if (arquivoWindows.isEmpty())
        return false;
    const QString local = QString::fromStdString(platform::MapWindowsPath(arquivoWindows.toStdString()));
    // The document's file, else its newest kept version (the file is written
    // after its name is committed: a failure or a kill there leaves the version).
    QString fonte = local;
    if (!QFileInfo(local).isFile()) {
        const int n = UltimaVersao(local);
        if (n == 0)
            return false;
        fonte = Versao(local, n);
    }
    nfe::TNotasFiscais& notas = componente.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(fonte.toStdString());
    if (notas.Count() != 1)
        return false;
    notas.Items(0).NomeArq = local.toStdString();
    return true;
}

bool CarregarVersaoAutorizadaNFCe(nfe::TZURoNFe& componente)
{
    nfe::TNFeConsulta& consulta = componente.WebServices().Consulta();
    const int cStat = consulta.cStat();
    const QString digVal = Texto(consulta.protNFe().digVal).toUpper();
    if (!(StatusAutorizada(cStat) || StatusDenegada(cStat)) || digVal.isEmpty() ||
        componente.NotasFiscais().Count() != 1)
        return false;
    const std::string arquivo = componente.NotasFiscais().Items(0).NomeArq;
    nfe::TNotasFiscais& notas = componente.NotasFiscais();
    for (int n = 1;; ++n) {
        const std::string versao = Versao(Texto(arquivo), n).toStdString();
        if (!QFileInfo::exists(QString::fromStdString(versao)))
            break;
        notas.Clear();
        notas.LoadFromFile(versao);
        if (notas.Count() == 1 &&
            Texto(componente.NotasFiscais().Items(0).NFe.signature.DigestValue).toUpper() == digVal) {
            // The authorised version becomes the document's file when its answer is recorded.
            componente.NotasFiscais().Items(0).NomeArq = arquivo;
            return true;
        }
    }
    notas.Clear();
    notas.LoadFromFile(arquivo);
    componente.NotasFiscais().Items(0).NomeArq = arquivo;
    return false;
}

bool GravarAutorizacaoNFCe(nfe::TZURoNFe& componente, const QString& arquivoWindows, const QString& chave,
                           TRespostaDocumento& resposta)
{
    if (!CarregarArquivoNFCe(componente, arquivoWindows) ||
        Texto(componente.NotasFiscais().Items(0).NumID()) != chave)
        throw EZURoException("O arquivo da NFC-e " + chave.toStdString() + " não foi encontrado: \"" +
                             arquivoWindows.toStdString() + "\".");
    componente.SSL().CarregarCertificado();
    try {
        componente.Consultar();
    } catch (const std::exception&) {
        // The protocol may be of a kept version of the document, made again while it was held.
        if (!CarregarVersaoAutorizadaNFCe(componente))
            throw;
        componente.Consultar();
    }
    nfe::NotaFiscal& nota = componente.NotasFiscais().Items(0);
    const nfe::TProcNFe& proc = nota.NFe.procNFe;
    if (!nota.Confirmada() || !StatusAutorizada(proc.cStat) || proc.nProt.empty())
        return false;
    GravarArquivoNFCe(componente, nota, nota.NomeArq);
    resposta.Chave = chave;
    resposta.Arquivo = arquivoWindows;
    resposta.Recibo = Texto(proc.nProt);
    resposta.Situacao = Texto(proc.xMotivo);
    resposta.CodigoStatus = proc.cStat;
    resposta.Transmitido = true;
    return true;
}

TEmissorNFCe::TEmissorNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, TMensagem mensagem,
                           TRelogio relogio)
    : FContexto(contexto), FComponente(componente), FMensagem(std::move(mensagem)),
      FRelogio(std::move(relogio))
{
}

void TEmissorNFCe::Mensagem(const QString& texto, bool erro) const
{
    if (FMensagem)
        FMensagem(texto, QString::fromUtf8(Titulo), erro);
}

nfe::NotaFiscal& TEmissorNFCe::Nota() const
{
    return FComponente.NotasFiscais().Items(0);
}

TSituacaoFiscal TEmissorNFCe::GravarRetornoNFCe(TRegistroFiscal& registro, const TSituacaoFiscal& atual,
                                                const QString& situacao)
{
    const nfe::NotaFiscal& nota = Nota();
    const nfe::TProcNFe& proc = nota.NFe.procNFe;
    if (!nota.Confirmada())
        return registro.Recusar(atual, proc.cStat,
                                situacao.isEmpty() ? StatusMotivo(proc.cStat, proc.xMotivo) : situacao);
    TRespostaDocumento resposta;
    resposta.Chave = Texto(proc.chNFe.empty() ? nota.NFe.infNFe.ID.substr(3) : proc.chNFe);
    resposta.Arquivo = FormaWindows(nota.NomeArq);
    resposta.Recibo = Texto(proc.nProt);
    resposta.Situacao = Texto(proc.xMotivo);
    resposta.CodigoStatus = proc.cStat;
    resposta.Transmitido = true;
    return registro.Registrar(atual, resposta);
}

bool TEmissorNFCe::Carregar(const QString& arquivoWindows)
{
    return CarregarArquivoNFCe(FComponente, arquivoWindows);
}

bool TEmissorNFCe::EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor)
{
    if (!FContexto.FTipoVendaFiscal || FContexto.FNaturezaFiscal != QLatin1String("NFCE"))
        return false;
    TRegistroFiscal registro(FContexto.ConexaoPrincipal(), codigoVenda);
    TSituacaoFiscal s = registro.Ler();
    // A CF-e row is never settled as an NFC-e.
    if (const QString impedimento = s.Impedimento(true, QStringLiteral("NFCE")); !impedimento.isEmpty()) {
        Mensagem(impedimento);
        return false;
    }
    TNFCeVenda nfce(FContexto, FComponente, codigoVenda, consumidor, FContexto.CartoesVenda);
    // A document made earlier (another process, another F5) is printed from its file: the
    // DANFCe's tax summary comes from the sale, as for one made now. Unread, the summary is
    // the document's total alone rather than another sale's figures.
    if (s.Estado() != TEstadoFiscalVenda::Nenhum && s.Estado() != TEstadoFiscalVenda::Numerado) {
        try {
            nfce.TributosNoDANFCe();
        } catch (const std::exception& e) {
            if (nfe::TZURoDFeDANFeReport* danfe = FComponente.DANFE())
                danfe->vTribFed = danfe->vTribEst = danfe->vTribMun = Money();
            if (FContexto.OnLog)
                FContexto.OnLog(QStringLiteral("Tributos da venda não lidos para o DANFCe: ") +
                                QString::fromUtf8(e.what()));
        }
    }
    TAndamento a;
    for (;;) {
        TPasso passo;
        switch (s.Estado()) {
        case TEstadoFiscalVenda::Nenhum:
            s = Numerar(nfce, registro, s, consumidor);
            a.Gerada = true;
            break;
        case TEstadoFiscalVenda::Numerado:
            if (!a.Gerada) {
                // A sale that gave its earlier key up stays in contingency: the key left behind
                // is only cancelled by substitution for a contingency document.
                if (SubstituiuChave(codigoVenda))
                    nfce.Substituir(nullptr);
                // Never signed, so nothing of it went out: made again from the sale as it stands,
                // under its number and cNF (its key follows the month and the emission form of now).
                nfce.GerarNFCe(s.Numero(), s.CodigoNumerico());
                if (Texto(Nota().NumID()) != s.Chave())
                    s = registro.Numerar(s, s.Numero(), Texto(Nota().NumID()), consumidor.Documento);
                a.Gerada = true;
            }
            s = Assinar(registro, s);
            a.Carregada = true;
            a.AssinadaAgora = true;
            break;
        case TEstadoFiscalVenda::Contingencia:
            if (!a.Substituida.isEmpty()) {
                // The ledger learns which document replaced the key it holds. Should this fail,
                // the settling takes the key from the row.
                try {
                    TPendenciasNFCe(FContexto).GravarChaveSubstituta(a.Substituida, s.Chave());
                } catch (const std::exception& e) {
                    if (FContexto.OnLog)
                        FContexto.OnLog(QStringLiteral("NFC-e substituta não anotada na lista de pendências: ") +
                                        QString::fromUtf8(e.what()));
                }
                a.Substituida.clear();
            }
            // Issued off-line: its document stands, printed; "Reenviar NF" sends it later.
            if (a.Carregada || Carregar(s.Arquivo()))
                ImprimirGuardado(true);
            else
                Mensagem(
                    QStringLiteral("A NFC-e %1 está registrada em contingência, mas o arquivo \"%2\" não "
                                   "foi encontrado para imprimi-la.")
                        .arg(s.Numero())
                        .arg(s.Arquivo()));
            return true;
        case TEstadoFiscalVenda::Autorizado:
            // The answer was recorded; only the print may be missing.
            if (Carregar(s.Arquivo()))
                ImprimirGuardado(false);
            return true;
        case TEstadoFiscalVenda::Denegado:
        case TEstadoFiscalVenda::Concluida:
            return true;
        case TEstadoFiscalVenda::Cancelada:
            if (!s.VendaConcluida()) {
                // Recorded cancelled on the open row (as an earlier version did): the key goes to
                // the ledger as cancelled and the sale is freed.
                const int cStat = s.Colunas().CodigoSituacao.trimmed().toInt();
                return *Liberar(registro, s, cStat, QStringLiteral("%1 - NFC-e cancelada na SEFAZ").arg(cStat),
                                TPendenciasNFCe::SituacaoJaCancelada, {},
                                QStringLiteral("A NFC-e %1 (chave %2) desta venda está cancelada na SEFAZ: ela "
                                               "deixou a venda. Finalize-a (F5) para emiti-la com um novo "
                                               "número, ou exclua-a (F6).")
                                    .arg(s.Numero())
                                    .arg(s.Chave()));
            }
            Mensagem(
                QStringLiteral("A NFC-e %1 desta venda está cancelada (%2): a venda não pode ser concluída "
                               "com ela.")
                    .arg(s.Numero())
                    .arg(s.Chave()));
            return false;
        case TEstadoFiscalVenda::SessaoCFe:
        case TEstadoFiscalVenda::CFeEmitido:
            Mensagem(s.Impedimento(true, QStringLiteral("NFCE")));
            return false;
        case TEstadoFiscalVenda::Assinado:
        case TEstadoFiscalVenda::Rejeitado:
            if (!a.Carregada) {
                if (!Carregar(s.Arquivo())) {
                    Mensagem(
                        QStringLiteral("O arquivo da NFC-e %1 não foi encontrado: \"%2\". A nota pode ter "
                                       "sido enviada à SEFAZ, e nada foi enviado de novo: restaure o "
                                       "arquivo e finalize novamente (F5).")
                            .arg(s.Numero())
                            .arg(s.Arquivo()));
                    return false;
                }
                a.Carregada = true;
            }
            passo = a.AssinadaAgora ? Enviar(registro, s, a) : Consultar(nfce, registro, s, a);
            if (passo)
                return *passo;
            break;
        }
    }
}

TSituacaoFiscal TEmissorNFCe::Numerar(TNFCeVenda& nfce, TRegistroFiscal& registro,
                                      const TSituacaoFiscal& atual, const TConsumidorNFCe& consumidor)
{
    // Nothing is drawn for a sale whose items would be refused.
    nfce.VerificarNFCe();
    const int numero =
        TSequencias(FContexto.ConexaoTerminal()).ProximaSequenciaNFCe(FContexto.Configuracao.TerminalPDV, FContexto.Agora());
    PontoDeFalha("nfce.numero");
    nfce.GerarNFCe(numero);
    const TSituacaoFiscal s = registro.Numerar(atual, numero, Texto(Nota().NumID()), consumidor.Documento);
    PontoDeFalha("nfce.chave");
    return s;
}

TSituacaoFiscal TEmissorNFCe::Assinar(TRegistroFiscal& registro, const TSituacaoFiscal& atual)
{
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    nfe::NotaFiscal& nota = Nota();
    notas.Assinar();
    notas.Validar();
    // The signed version is kept before its name is committed, and the document's own file
    // written only after: a process that finds the row changed meanwhile has touched nothing
    // of the other's.
    const std::string arquivo = nota.CalcularNomeArquivoCompleto();
    const QString local = Texto(arquivo);
    GravarArquivoNFCe(FComponente, nota, Versao(local, UltimaVersao(local) + 1).toStdString());
    const TSituacaoFiscal s = registro.Assinar(atual, FormaWindows(arquivo));
    GravarArquivoNFCe(FComponente, nota, arquivo);
    nota.NomeArq = arquivo;
    PontoDeFalha("nfce.assinada");
    return s;
}

TEmissorNFCe::TPasso TEmissorNFCe::Enviar(TRegistroFiscal& registro, TSituacaoFiscal& s, TAndamento& a)
{
    a.AssinadaAgora = false;
    const std::string erro = EnviarNFCe(FComponente, FRelogio ? FRelogio() : FContexto.Agora());
    if (erro.empty())
        return Registrar(registro, s);
    const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
    const int cStat = envio.cStat();
    a.Motivo = Texto(erro);
    if (cStat == 539) {
        // The number is held by another key: an earlier version of this sale, or another document.
        if (!CarregarVersao539(envio.xMotivo(), s))
            a.Duplicada539 = true;
        return {};
    }
    // No answer, or an answer that does not settle the key: the authority is asked about it.
    if (cStat == 0 || cStat == 204 || FComponente.CstatProcessado(cStat))
        return {};
    // Refused: the reason kept on the row.
    const QString situacao = StatusMotivo(cStat, envio.xMotivo());
    s = registro.Recusar(s, cStat, situacao);
    if (cStat == 206 || RecusaDefinitiva(cStat)) {
        // Refused for good, or its number voided: the authority is asked whether it holds
        // anything under the key (a request held somewhere); nothing, and the sale is freed.
        a.Recusada = true;
        a.Motivo = situacao;
        return {};
    }
    // "Try later" in contingency mode: nothing was processed, as if nothing had answered; the
    // key's fate is asked, then the cashier whether the sale goes on in contingency.
    if (FContexto.FContigencia && TentarMaisTarde(cStat)) {
        a.Motivo = situacao;
        a.NaoProcessada = situacao;
        a.ConsultaSemResposta = false;
        return {};
    }
    // Otherwise the sale stays open with the reason; F5 sends the same number again.
    Mensagem(ComContingencia(situacao, cStat));
    return false;
}

TEmissorNFCe::TPasso TEmissorNFCe::Liberar(TRegistroFiscal& registro, TSituacaoFiscal& s, int cStat,
                                           const QString& resposta, const char* situacao,
                                           const QString& protocolo, const QString& mensagem)
{
    // The key is in the ledger, committed, before anything of the sale changes: a request held
    // somewhere and authorised after all is cancelled, a number never used is voided.
    TPendenciasNFCe(FContexto).RegistrarChaveLiberada(s.Codigo(), s.Chave(), s.Arquivo(),
                                                      QString::fromLatin1(situacao), resposta, protocolo);
    s = registro.Liberar(s, cStat, resposta);
    Mensagem(mensagem);
    return false;
}

QString TEmissorNFCe::OQueASefazDisse(const TSituacaoFiscal& s, const TAndamento& a)
{
    if (a.NaoProcessada.isEmpty())
        return QStringLiteral("A SEFAZ não respondeu sobre a NFC-e %1.").arg(s.Numero());
    return QStringLiteral("A SEFAZ não processou a NFC-e %1 (%2)%3.")
        .arg(s.Numero())
        .arg(a.NaoProcessada,
             a.ConsultaSemResposta ? QStringLiteral(" e não respondeu à consulta da nota") : QString());
}

TEmissorNFCe::TPasso TEmissorNFCe::SemResposta(const TSituacaoFiscal& s, const TAndamento& a,
                                               const QString& motivo)
{
    // The answer the first sentence names is not repeated among the details (the send's and the
    // query's "try later" are the same line).
    QStringList detalhes = motivo.split(QLatin1Char('\n'));
    if (!a.NaoProcessada.isEmpty())
        detalhes.removeAll(a.NaoProcessada);
    const QString resto = detalhes.join(QLatin1Char('\n'));
    Mensagem(OQueASefazDisse(s, a) + QString::fromUtf8(kVendaAberta) +
             QString::fromUtf8(FContexto.FContigencia ? kComoEmContingencia : kComoContingencia) +
             (resto.isEmpty() ? QString() : QStringLiteral("\n\n") + resto));
    return false;
}

TEmissorNFCe::TPasso TEmissorNFCe::Consultar(TNFCeVenda& nfce, TRegistroFiscal& registro, TSituacaoFiscal& s,
                                             TAndamento& a)
{
    QString motivo = a.Motivo;
    try {
        try {
            FComponente.Consultar();
        } catch (const std::exception&) {
            // An earlier version of the document, still in the authority's hands when it was made
            // again, may be the one authorised: the protocol is joined to that version.
            if (!CarregarVersaoAutorizada())
                throw;
            FComponente.Consultar();
        }
    } catch (const std::exception& e) {
        motivo += (motivo.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(e.what());
        a.ConsultaSemResposta = true;
        return SemRespostaOuSubstituir(nfce, registro, s, a, motivo);
    }
    const nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    const int cStat = consulta.cStat();
    if ((StatusAutorizada(cStat) || StatusDenegada(cStat)) && Nota().Confirmada())
        return Registrar(registro, s);
    if (StatusCancelada(cStat)) {
        // Cancelled elsewhere (another terminal, the back office): the key is recorded cancelled in
        // the ledger and the sale, still open, issued under a new number or discarded.
        const QString resposta = StatusMotivo(cStat, consulta.XMotivo());
        return Liberar(registro, s, cStat, resposta, TPendenciasNFCe::SituacaoJaCancelada,
                       Texto(consulta.Protocolo()),
                       QStringLiteral("A NFC-e %1 (chave %2) consta como cancelada na SEFAZ: %3. Ela foi "
                                      "registrada como cancelada e deixou a venda: finalize-a (F5) para "
                                      "emiti-la com um novo número, ou exclua-a (F6).")
                           .arg(s.Numero())
                           .arg(s.Chave(), resposta));
    }
    if (cStat == 0) {
        // An answer that does not speak of this key says nothing of it.
        motivo += (motivo.isEmpty() ? QString() : QStringLiteral("\n")) + Texto(consulta.Msg());
        a.ConsultaSemResposta = true;
        return SemRespostaOuSubstituir(nfce, registro, s, a, motivo);
    }
    if (cStat == 217) {
        if (a.Duplicada539) {
            // The number is held by another key and this key was never taken: the number is
            // left as a gap and the next F5 draws a new one.
            const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
            const QString situacao = StatusMotivo(envio.cStat(), envio.xMotivo());
            s = registro.Devolver(s, envio.cStat(), situacao);
            Mensagem(situacao);
            return false;
        }
        // Refused for good (by this F5's send or an earlier one) and nothing held under the key:
        // the document will never be the sale's.
        bool numero = false;
        const int guardado = s.Colunas().CodigoSituacao.trimmed().toInt(&numero);
        if (s.Estado() == TEstadoFiscalVenda::Rejeitado && numero && guardado == 206)
            return Liberar(registro, s, guardado, s.Situacao(), TPendenciasNFCe::SituacaoInutilizada, {},
                           QStringLiteral("%1\n\nO número %2 da NFC-e está inutilizado na SEFAZ: ele deixou a "
                                          "venda. Finalize-a (F5) para emiti-la com um novo número, ou exclua-a "
                                          "(F6).")
                               .arg(s.Situacao())
                               .arg(s.Numero()));
        if (s.Estado() == TEstadoFiscalVenda::Rejeitado && numero && RecusaDefinitiva(guardado))
            return Liberar(registro, s, guardado, s.Situacao(), TPendenciasNFCe::SituacaoPendente, {},
                           QStringLiteral("%1\n\nA NFC-e %2 foi recusada pela SEFAZ, que não tem nota com a "
                                          "sua chave: ela deixou a venda (o número será inutilizado). A venda "
                                          "pode agora ser corrigida (itens, preços, descontos, consumidor, "
                                          "pagamento) e finalizada (F5) com um novo número, ou excluída (F6).")
                               .arg(s.Situacao())
                               .arg(s.Numero()));

        // Made again in this F5 and still not taken (in contingency mode, after a "try later"
        // answer to its send): nothing more is sent.
        if (a.Refeita)
            return SemRespostaOuSubstituir(nfce, registro, s, a, motivo);
        // The authority never took it: made again, keeping its key, its consumer and its
        // payments (the first version's), and sent.
        a.Refeita = true;
        nfe::TNFe anterior;
        anterior.Assign(Nota().NFe);
        nfce.GerarNFCe(s.Numero(), s.CodigoNumerico(), &anterior);
        if (Texto(Nota().NumID()) != s.Chave()) {
            Mensagem(
                QStringLiteral("A NFC-e %1 feita de novo teria a chave %2 em vez de %3 (os dados da loja "
                               "mudaram?). Nada foi enviado.")
                    .arg(s.Numero())
                    .arg(Texto(Nota().NumID()), s.Chave()));
            return false;
        }
        // After a query the certificate's key handle is gone while it still counts as read.
        FComponente.SSL().CarregarCertificado();
        s = Assinar(registro, s);
        a.AssinadaAgora = true;
        return {};
    }
    // What the query says is what the cashier reads, and the row keeps it. A service that says
    // "try later" tells nothing of the key: in contingency mode, as no answer.
    const QString situacao = StatusMotivo(cStat, consulta.XMotivo());
    s = registro.Recusar(s, cStat, situacao);
    if (FContexto.FContigencia && TentarMaisTarde(cStat)) {
        a.NaoProcessada = situacao;
        a.ConsultaSemResposta = false;
        return SemRespostaOuSubstituir(
            nfce, registro, s, a, motivo + (motivo.isEmpty() ? QString() : QStringLiteral("\n")) + situacao);
    }
    Mensagem(ComContingencia(situacao, cStat));
    return false;
}

TEmissorNFCe::TPasso TEmissorNFCe::SemRespostaOuSubstituir(TNFCeVenda& nfce, TRegistroFiscal& registro,
                                                            TSituacaoFiscal& s, TAndamento& a,
                                                            const QString& motivo)
{
    if (!FContexto.FContigencia || !FPergunta || !a.Substituida.isEmpty())
        return SemResposta(s, a, motivo);
    // The question says what happened: the authority's "try later" answer, or no answer.
    const QString oQueHouve = a.NaoProcessada.isEmpty()
                                  ? QStringLiteral("A NFC-e %1 não teve resposta da SEFAZ.").arg(s.Numero())
                                  : OQueASefazDisse(s, a);
    const QString pergunta =
        oQueHouve + QStringLiteral(" Emitir em contingência com um novo número? (a NFC-e "
                                   "%1 será cancelada ou inutilizada quando a SEFAZ "
                                   "responder)")
                        .arg(s.Numero());
    if (!FPergunta(pergunta, QString::fromUtf8(Titulo)))
        return SemResposta(s, a, motivo);

    // The key given up is in the ledger, committed, before anything of the sale changes; it never
    // comes back to the row.
    const QString chave = s.Chave();
    TPendenciasNFCe(FContexto).RegistrarChaveSubstituida(s.Codigo(), chave, s.Arquivo());
    nfe::TNFe anterior;
    anterior.Assign(Nota().NFe);
    nfce.Substituir(&anterior);
    nfce.VerificarNFCe();
    const int numero =
        TSequencias(FContexto.ConexaoTerminal()).ProximaSequenciaNFCe(FContexto.Configuracao.TerminalPDV, FContexto.Agora());
    PontoDeFalha("nfce.numero");
    nfce.GerarNFCe(numero);
    s = registro.Substituir(s, numero, Texto(Nota().NumID()), {});
    PontoDeFalha("nfce.chave");
    a.Substituida = chave;
    a.Gerada = true;
    a.Carregada = false;
    a.AssinadaAgora = false;
    a.Refeita = false;
    a.Duplicada539 = false;
    a.Motivo.clear();
    a.NaoProcessada.clear();
    a.ConsultaSemResposta = false;
    return {};
}

bool TEmissorNFCe::SubstituiuChave(int codigoVenda) const
{
    for (const TPendenciaNFCe& p : TPendenciasNFCe(FContexto).Lista(true))
        if (p.Venda == codigoVenda && p.Motivo == QLatin1String(TPendenciasNFCe::MotivoContingencia))
            return true;
    return false;
}

bool TEmissorNFCe::CarregarVersao539(const std::string& xMotivo, const TSituacaoFiscal& s)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("chNFe:\\s*(\\d{44})")).match(Texto(xMotivo));
    if (!m.hasMatch())
        return false;
    const QString chave = m.captured(1);
    const QString nossa = s.Chave();
    // This sale's versions share its state, issuer, model, series, number and numeric code.
    if (chave == nossa || nossa.size() != 44 || chave.left(2) != nossa.left(2) ||
        chave.mid(6, 28) != nossa.mid(6, 28) || chave.mid(35, 8) != nossa.mid(35, 8))
        return false;
    const QString raiz = Texto(FComponente.Configuracoes().Arquivos().PathNFe());
    QDirIterator arquivos(raiz.isEmpty() ? QFileInfo(Texto(Nota().NomeArq)).dir().path() : raiz,
                          {chave + QStringLiteral("-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
    if (!arquivos.hasNext())
        return false;
    const QString arquivo = arquivos.next();
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    const std::string atual = Nota().NomeArq;
    notas.Clear();
    notas.LoadFromFile(arquivo.toStdString());
    if (notas.Count() == 1 && Texto(Nota().NumID()) == chave) {
        Nota().NomeArq = arquivo.toStdString();
        return true;
    }
    notas.Clear();
    notas.LoadFromFile(atual);
    Nota().NomeArq = atual;
    return false;
}

bool TEmissorNFCe::CarregarVersaoAutorizada()
{
    return CarregarVersaoAutorizadaNFCe(FComponente);
}

TEmissorNFCe::TPasso TEmissorNFCe::Registrar(TRegistroFiscal& registro, TSituacaoFiscal& s)
{
    PontoDeFalha("nfce.resposta");
    nfe::NotaFiscal& nota = Nota();
    const int cStat = nota.cStat();
    const QString resposta = StatusMotivo(cStat, nota.Msg());
    try {
        GravarArquivoNFCe(FComponente, nota, nota.NomeArq);
    } catch (const std::exception& e) {
        // The answer is the authority's: F5 asks for it again and records it then.
        Mensagem(QStringLiteral("A NFC-e %1 teve resposta da SEFAZ (%2), mas ela não pôde ser gravada: %3\n"
                                "A venda continua aberta: finalize novamente (F5).")
                     .arg(nota.NFe.Ide.nNF)
                     .arg(resposta, QString::fromUtf8(e.what())));
        return false;
    }
    try {
        s = GravarRetornoNFCe(registro, s);
    } catch (const ETransicaoFiscal&) {
        throw;
    } catch (const std::exception& e) {
        Mensagem(
            QStringLiteral("A NFC-e %1 teve resposta da SEFAZ (%2), mas ela não pôde ser gravada no banco "
                           "de dados: %3\nA venda continua aberta: finalize novamente (F5).")
                .arg(nota.NFe.Ide.nNF)
                .arg(resposta, QString::fromUtf8(e.what())));
        return false;
    }
    PontoDeFalha("nfce.registrada");

    if (StatusDenegada(cStat) || !ValorNaLista(kAceitos, Money(cStat))) {
        // Denied: recorded and concluded, no DANFCe.
        Mensagem(resposta);
        return true;
    }
    ImprimirGuardado(false);
    EnviarRespostaFiscalNFCe(FContexto, [this](const QString& texto) { Mensagem(texto); });
    return true;
}

void TEmissorNFCe::ImprimirGuardado(bool contingencia)
{
    const auto numero = Nota().NFe.Ide.nNF;
    try {
        CarregarComoEscrita();
        Imprimir(contingencia);
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("A NFC-e %1 está registrada, mas o DANFCe não foi impresso: %2\n"
                                "Reimprima-o em \"Notas Emitidas\".")
                     .arg(numero)
                     .arg(QString::fromUtf8(e.what())));
    }
    PontoDeFalha("nfce.impressa");
}

void TEmissorNFCe::CarregarComoEscrita()
{
    // The document made from the sale is not quite the one written: the writer drops accents and,
    // in homologation, puts the authority's notice in the first item's description. The paper
    // shows what the authority holds, as a reprint from the file does.
    const std::string xml = Nota().XMLOriginal();
    if (xml.empty())
        return;
    nfe::TNotasFiscais escrita(&FComponente);
    escrita.LoadFromString(xml);
    if (escrita.Count() != 1)
        throw EZURoException("O XML gravado da NFC-e não pôde ser lido para o DANFCe.");
    Nota().NFe.Assign(escrita.Items(0).NFe);
}

void TEmissorNFCe::Imprimir(bool contingencia)
{
    nfe::NotaFiscal& nota = Nota();
    nfe::TZURoNFeDANFeESCPOS* escpos = FContexto.ZURoNFeDANFeESCPOS1.get();
    if (FContexto.Configuracao.TIPO_IMPRESSAO.trimmed() != QLatin1String("PDV")) {
        nfe::TZURoNFeDANFCeFortes* fortes = FContexto.ZURoNFeDANFCeFortes1.get();
        if (!fortes)
            return;
        fortes->ViaConsumidor = true;
        FComponente.SetDANFE(fortes);
        try {
            FComponente.NotasFiscais().Imprimir();
        } catch (...) {
            FComponente.SetDANFE(escpos);
            throw;
        }
        FComponente.SetDANFE(escpos);
        return;
    }
    if (!escpos)
        return;
    TZURoPosPrinter* impressora = escpos->PosPrinter();
    auto via = [&](bool consumidor) {
        escpos->ViaConsumidor = consumidor;
        escpos->ImprimirDANFE(&nota.NFe);
        if (impressora)
            impressora->PularLinhas(3);
    };
    try {
        via(true);
        if (contingencia)
            via(false);
    } catch (...) {
        escpos->ViaConsumidor = false;
        if (impressora)
            impressora->Desativar();
        throw;
    }
    escpos->ViaConsumidor = false;
    if (impressora)
        impressora->Desativar();
}
