// The fault harness's NFC-e mode (--fiscal nfce).
//
// The terminals sell on the demo NFC-e data with the program's fiscal
// routines against one stand-in authority (scripts/sefaz-standin, stopped by
// its PID at the end), whose certificate and CSC are in the terminals'
// configuration; they all draw from the one NFC-e sequence. Each terminal has
// two receipt printers (escpos-emu), one ready and one out of paper; before
// each sale the worker picks one of them, and one sale in ten is issued in
// contingency. The authority's wait is shortened to kEsperaMs.
//
// The faults are the stand-in's: every authorisation request draws one with
// "sortear" (the answer lost, the answer held past the wait, the request held
// until the harness lets it go, a rejection, a denial, or none). Held requests
// are let go every kLiberarMs by a thread of the harness that rewrites the
// stand-in's controle.json. A sale left open by a fault is finished again
// with F5.
//
// Victims die at the NFC-e's fault points, at a random moment, or while the
// stand-in holds their request (every request is held from the moment such a
// victim starts until it has been killed, kReterMaxMs at most); each is then
// started again on its terminal to restore (F3) and finish (F5) the sale.
//
// The month-end phase holds every request (kReterMaxMs at most) while its
// terminals' clocks cross midnight: a document made again after a query found
// nothing keeps its first key, so the held version and the one made again
// are one document (the second gets 204), never two authorisations.
//
// The outage: its terminals sell while the stand-in holds every request
// (kApagaoRetendo; those let go are then authorised, their answers lost),
// then while it answers every request "108 - Serviço Paralisado
// Momentaneamente" (kApagaoParalisado), then while it is stopped
// (kApagaoParado), then once more after it is started again in its folder. A
// sale the authority does not answer (or answers "try later") makes its
// cashier switch to contingency (CTRL+X) and press F5 again, answering yes to
// contingency under a new number: the key left behind goes to the ledger. A
// few more outage terminals die just after writing that entry
// ("nfce.pendencia") and are started again to finish their sale (made again in
// contingency under its new number).
//
// The final pass, once no terminal sells and the stand-in answers without
// faults: each terminal sends its concluded sales issued off-line ("Reenviar
// NF") and enters its numbers drawn and never recorded in the ledger; then the
// ledger is settled (cancellation by substitution, voiding).
//
// The documents' ends, one terminal alone just before the final pass, its
// worker writing controle.json itself (the liberator stopped): every
// document refused (704) until the cashier cuts an item's price; a request
// held while the back office voids its number (206); a request held while
// the back office cancels the key once authorised (110111); each of these
// sales issued under a new number. Then two sales issued in contingency
// under a new number while their first request is held (then authorised):
// one whose contingency document is denied on resend (the first key is the
// sale's again), one cancelled ("Cancelar Venda") while the settle of its
// first key gets no answer, then once it does. Last, a concluded sale cancelled
// while the stand-in registers events and cuts their answer: the query finds
// it cancelled and the sale is recorded so. A second terminal, its clock
// at 31/03 23:59:30, dies making a contingency key and is started again on
// 01/04 to make it again under an April key.
//
// The cancellations cut off (FaultHarness.cpp), the authority answering
// without faults: terminals each conclude a sale and die inside its
// cancellation, just after the ledger entry of the request was written
// ("nfce.pendencia"), once the authority answered and before the row was
// written ("cancelamento.evento"), or once the row was written and before the
// entry was removed ("cancelamento.registrada"); started again (the one
// killed before its request left once the authority could no longer process
// it, its clock two hours on), each settles its ledger as the start-up does.
//
// The checks: every sale concluded with its NFC-e authorised or denied (the
// contingency ones sent by the final pass) or open without an authorised key;
// each key the stand-in authorised or denied held by one concluded row, or
// left behind in the ledger and cancelled by substitution (else an orphan); no
// key or number twice, no number both voided and a document's; every ledger
// entry settled: its key cancelled by substitution, or its number voided (or
// denied, or kept by its sale), none pending; no row holding a key or a file
// deleted; the sequence not below the highest number held, and every number
// it passed a sale's, a document's or voided (else a gap); a cancelled sale's
// key cancelled at the authority (the one whose answer was cut among them);
// a sale killed in its cancellation cancelled exactly when the authority holds
// its key cancelled, its ledger entry settled, its refund and stock as
// ConferirCancelamentosCortados (HarnessFiscal.h) checks them;
// every key a refused sale gave up (or whose
// number was voided) voided, every key cancelled at the authority in the
// ledger and no sale's, each end of the phase above as it should be; no sale
// left open (frozen); every row recorded "SIM" (not cancelled) names the
// authorised document: its file an nfeProc with the row's key and protocol
// (else "saved file not the authorised document").
//
// The stand-in works in a folder of its own under $TMPDIR (or /tmp), removed
// at the end; with PDV_HARNESS_NFCE_DEBUG set, it stays (its estado/ and
// sorteios.log). Each terminal's folder has the fiscal routines' messages in
// mensagens.txt (with --keep).

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include "Abort.h"
#include "AcertoPendenciasNFCe.h"
#include "AutoridadeNFCe.h"
#include "CancelamentoVenda.h"
#include "ContextoPrincipal.h"
#include "DialogosEmitidas.h"
#include "HarnessFiscal.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "ReenvioNFCe.h"
#include "ImpressoraPos.h"
#include "SATEmuladorCheckout.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosSAT.h"
#include "ZURoDates.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "fisNotasFiscais.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace harness
{

namespace
{

// The certificate's password and the CSC the stand-in makes and checks.
const char* const kSenhaStandin = "Senha.Standin#7";
const char* const kIdCSCStandin = "000001";
const char* const kCSCStandin = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";

// The authority's wait for each answer, in place of 18 s.
constexpr int kEsperaMs = 1500;
// How often held requests are let go.
constexpr std::chrono::milliseconds kLiberarMs{2000};
// The longest every request is held for a victim to die in the stand-in.
constexpr std::chrono::milliseconds kReterMaxMs{5000};

// The outage: every request held this long (those that reached the authority
// are then processed, their answers going to nobody), then the authority gone
// this long (connections refused), then back.
constexpr std::chrono::milliseconds kApagaoRetendo{6000};
// Then the authority answering every request "108 - Serviço Paralisado Momentaneamente" this long.
constexpr std::chrono::milliseconds kApagaoParalisado{6000};
constexpr std::chrono::milliseconds kApagaoParado{6000};
// Between letting the held requests go and stopping the authority: time for
// them to be processed.
constexpr std::chrono::milliseconds kApagaoProcessar{2000};

// The longest the authority may still process a cancellation it held (the checkout's wait for a
// cancellation sent without an answer) and a minute more.
constexpr std::chrono::seconds kProcessamentoTardio{TAcertoPendenciasNFCe::EsperaCancelamentoEnviado + 60};

// The faults an authorisation request may draw ({} twice: no fault).
const char* const kSorteio = R"([{}, {}, {"falha": "fechar"}, {"falha": "demora", "segundos": 2.5}, )"
                             R"({"falha": "reter"}, {"protocolo": 778}, {"protocolo": 302}])";

// The keys of the files of one of the stand-in's folders ("<key>-procNFe.xml").
std::set<std::string> Chaves(const std::string& pasta)
{
    std::set<std::string> chaves;
    std::error_code erro;
    // Only finished documents: the stand-in writes "<name>.novo" first and renames it when whole.
    for (const auto& arquivo : fs::directory_iterator(pasta, erro))
        if (arquivo.path().extension() == ".xml")
            chaves.insert(arquivo.path().filename().string().substr(0, 44));
    return chaves;
}

// The document of every concluded sale of these terminals (not cancelled) as the stand-in
// holds it, authorised or denied, by the sale's CODIGO; `ilegiveis` counts the sales whose
// document could not be read.
std::map<int, harness::TValoresDocumento> DocumentosDasVendas(QSqlDatabase principal,
                                                              const std::vector<int>& terminais,
                                                              const std::string& pasta,
                                                              std::ostringstream& problemas, int& ilegiveis)
{
    std::map<int, harness::TValoresDocumento> documentos;
    QSqlQuery q(principal);
    for (int terminal : terminais) {
        q.prepare("SELECT CODIGO, NFE_CHAVEACESSO FROM VENDAS WHERE TERMINAL=? AND STATUS='S' AND "
                  "COALESCE(OPERACAO, '')<>'C' AND COALESCE(NFE_CHAVEACESSO, '')<>''");
        q.addBindValue(terminal);
        q.exec();
        while (q.next()) {
            const int codigo = q.value(0).toInt();
            const std::string chave = q.value(1).toString().trimmed().toStdString();
            std::optional<harness::TValoresDocumento> valores;
            for (const char* situacao : {"autorizadas", "denegadas"}) {
                std::ifstream arquivo(pasta + "/estado/" + situacao + "/" + chave + "-procNFe.xml");
                if (arquivo)
                    valores = harness::ValoresNFe(std::string(std::istreambuf_iterator<char>(arquivo), {}));
                if (valores)
                    break;
            }
            if (valores) {
                documentos[codigo] = *valores;
            } else {
                ++ilegiveis;
                problemas << " sale " << codigo << " document " << chave << " not at the authority;";
            }
        }
    }
    return documentos;
}

// The number of an access key (digits 26 to 34).
int NumeroDaChave(const std::string& chave)
{
    return chave.size() == 44 ? std::atoi(chave.substr(25, 9).c_str()) : 0;
}

// The keys the stand-in holds cancelled by an event of that type
// ("<key><type><seq>-procEventoNFe.xml" in its events folder): 110112 by
// substitution, 110111 plainly.
std::set<std::string> CanceladasPorEvento(const std::string& pasta, const char* tipo)
{
    std::set<std::string> chaves;
    std::error_code erro;
    for (const auto& arquivo : fs::directory_iterator(pasta, erro)) {
        const std::string nome = arquivo.path().filename().string();
        if (nome.size() > 50 && nome.compare(44, 6, tipo) == 0)
            chaves.insert(nome.substr(0, 44));
    }
    return chaves;
}

// The numbers the stand-in voided: each "<Id>-procInutNFe.xml" of its folder,
// Id being cUF, year, CNPJ, model, series, first and last number.
std::set<int> NumerosInutilizados(const std::string& pasta)
{
    std::set<int> numeros;
    std::error_code erro;
    for (const auto& arquivo : fs::directory_iterator(pasta, erro)) {
        const std::string id = arquivo.path().filename().string();
        if (id.size() < 41)
            continue;
        const int inicial = std::atoi(id.substr(23, 9).c_str());
        const int final = std::atoi(id.substr(32, 9).c_str());
        for (int n = inicial; n <= final && n - inicial < 100000; ++n)
            numeros.insert(n);
    }
    return numeros;
}

// One entry of the ledger of keys and numbers left behind.
struct TEntradaLivro {
    std::string motivo, chave, situacao, substituta;
    int numero = 0;
};

class TModoNFCe : public TModoFiscal
{
  public:
    TModoNFCe() : FSemente(std::random_device{}() % 1000000)
    {
        std::string modelo = (fs::temp_directory_path() / "pdv-harness-nfce-XXXXXX").string();
        if (!::mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp failed");
        FPasta = modelo;
        if (std::system(
                ("'" PDV_SOURCE_DIR "/scripts/sefaz-standin' start '" + FPasta + "' >/dev/null").c_str()) !=
            0)
            throw std::runtime_error("scripts/sefaz-standin did not start; see " + FPasta + "/standin.out");
        // Every worker reads the stand-in's services table and trusts its CA.
        ::setenv("PDV_NFE_SERVICOS", (FPasta + "/ZURoNFeServicos.ini").c_str(), 1);
        ::setenv("PDV_NFE_CA", (FPasta + "/certs/ca.pem").c_str(), 1);
        EscreverControle(false);
        FLiberador = std::thread([this] { Liberar(); });
    }
    ~TModoNFCe() override { Encerrar(); }

    std::string Nome() const override { return "nfce"; }
    pdvtest::TerminalConfig Configuracao() const override { return pdvtest::TerminalConfig::NFCe; }
    std::string SqlTerminal() const override
    {
        return "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL='" + FPasta + "/certs/cliente.pfx', " +
               "NFE_CERTIFICADO_SENHA='" + kSenhaStandin + "', NFCE_IDCSC='" + kIdCSCStandin +
               "', NFCE_CSC='" + kCSCStandin + "', NFCE_DANFE='PDV', NFE_FORMAEMISSAO=1, NFCE_SEQUENCIA=0;";
    }
    std::vector<std::string> Pontos() const override
    {
        return {"nfce.numero",   "nfce.chave",      "nfce.assinada",
                "nfce.resposta", "nfce.registrada", "nfce.impressa"};
    }

    void PrepararTerminal(int terminal, const std::string& raiz, std::vector<std::string>& ambiente) override
    {
        TTerminal& t = FTerminais[terminal];
        if (t.raiz.empty()) {
            t.raiz = raiz;
            fs::create_directories(raiz + "/LOJAMESTRE/NFCe");
            // The schemas the document is validated with, where the program looks for them.
            std::error_code erro;
            fs::create_directory_symlink(PDV_SOURCE_DIR "/schemas/nfe-4.00", raiz + "/LOJAMESTRE/Schemas",
                                         erro);
        }
        if (!t.impressoras)
            t.impressoras = std::make_unique<TImpressorasTerminal>(raiz, terminal);
        ambiente.push_back("PDV_HARNESS_FISCAL=nfce");
        ambiente.push_back("PDV_HARNESS_STANDIN=" + FPasta);
        ambiente.push_back("PDV_HARNESS_IMPRESSORAS=" + t.impressoras->Portas());
    }

    void PrepararMorteNoDispositivo(int terminal, std::vector<std::string>&) override
    {
        // The documents the terminal signed before (a number reused) are no document of this victim.
        FAssinadaEm.erase(terminal);
        const auto t = FTerminais.find(terminal);
        FAssinadasAntes[terminal] = t == FTerminais.end() ? 0 : Assinadas(t->second.raiz);
        Reter();
    }

    // Every request held (let go by the liberator within kReterMaxMs), as for a victim to die in
    // the stand-in.
    void PrepararVirada(std::vector<std::string>&) override { Reter(); }

    void Dispensar(int terminal) override
    {
        const auto t = FTerminais.find(terminal);
        if (t != FTerminais.end())
            t->second.impressoras.reset();
    }

    // While every request is held, a terminal that has signed its document has sent it (or is about
    // to): it is held.
    bool NoDispositivo(int terminal) const override
    {
        const auto t = FTerminais.find(terminal);
        if (t == FTerminais.end())
            return false;
        auto& assinada = FAssinadaEm[terminal];
        if (!assinada) {
            if (Assinadas(t->second.raiz) > FAssinadasAntes[terminal])
                assinada = Relogio::now();
            return false;
        }
        if (Relogio::now() - *assinada < std::chrono::milliseconds(300))
            return false;
        std::lock_guard<std::mutex> trava(FTrava);
        if (FVitimasRetidas > 0 && --FVitimasRetidas == 0)
            FCondicao.notify_all();
        return true;
    }

    bool TemApagao() const override { return true; }
    bool TemFinsDoDocumento() const override { return true; }
    bool TemViradaDaContingencia() const override { return true; }
    // The ledger entry written before the request leaves, the authority's answer come and the row
    // not written, the row written and the entry not yet removed.
    std::vector<std::string> PontosCancelamento() const override
    {
        return {"nfce.pendencia", "cancelamento.evento", "cancelamento.registrada"};
    }

    // Killed before its request left, the terminal starts again once the authority could no
    // longer process a request it held (kProcessamentoTardio later, its clock moved on): the
    // sale is then settled as kept, whatever the start waits for.
    void PrepararReinicioDoCancelamento(const std::string& ponto, std::vector<std::string>& ambiente) override
    {
        if (ponto == "nfce.pendencia")
            ambiente.push_back("PDV_HARNESS_RELOGIO=" + QDateTime::currentDateTime()
                                                            .addSecs(kProcessamentoTardio.count())
                                                            .toString(Qt::ISODate)
                                                            .toStdString());
    }

    void AmbienteApagao(const std::string& marca, std::vector<std::string>& ambiente) override
    {
        ambiente.push_back("PDV_HARNESS_APAGAO=" + marca);
    }

    // Just after the key given up was written to the ledger, before the sale takes its new number.
    std::string PontoApagao() const override { return "nfce.pendencia:1"; }

    // The liberator runs the outage: every request held (kApagaoRetendo),
    // then the authority stopped (kApagaoParado), then started again in its
    // folder, on its address, and `marca` removed.
    void IniciarApagao(const std::string& marca) override
    {
        std::lock_guard<std::mutex> trava(FTrava);
        FVitimasRetidas = 0;
        FMarca = marca;
        FApagao = TApagao::Retendo;
        FFimDaEtapa = Relogio::now() + kApagaoRetendo;
        ++FGeracao;
        EscreverArquivoControle(R"({"*": {"geracao": )" + std::to_string(FGeracao) +
                                R"(, "falha": "reter"}})");
        FCondicao.notify_all();
    }

    // The final pass: the authority back (whatever the outage had come to)
    // and answering without faults.
    void PrepararAcerto() override
    {
        PararLiberador();
        std::lock_guard<std::mutex> trava(FTrava);
        ++FGeracao;
        EscreverArquivoControle(R"({"*": {"geracao": )" + std::to_string(FGeracao) + "}}");
    }

    void AnotarProtegidas(QSqlDatabase principal, const std::vector<int>& terminais) override
    {
        {
            // The batch of victims is over: nothing is held for them any longer.
            std::lock_guard<std::mutex> trava(FTrava);
            FVitimasRetidas = 0;
            EscreverControleTravado(false);
        }
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            q.prepare("SELECT CODIGO FROM VENDAS WHERE TERMINAL=? AND (COALESCE(NFE_CHAVEACESSO, '')<>'' OR "
                      "COALESCE(NFE_ARQUIVO, '')<>'')");
            q.addBindValue(terminal);
            q.exec();
            while (q.next())
                FProtegidas.insert(q.value(0).toInt());
        }
    }

    void Encerrar() override
    {
        PararLiberador();
        FTerminais.clear();
        if (!FPasta.empty()) {
            if (std::system(("'" PDV_SOURCE_DIR "/scripts/sefaz-standin' stop '" + FPasta + "'").c_str()) !=
                0)
                std::fprintf(stderr, "pdv-harness: could not stop the stand-in authority\n");
            if (!std::getenv("PDV_HARNESS_NFCE_DEBUG"))
                fs::remove_all(FPasta);
            FPasta.clear();
        }
    }

    TResultadoFiscal Conferir(QSqlDatabase principal, QSqlDatabase bancoTerminal,
                              const std::vector<int>& terminais, std::ostringstream& problemas) override
    {
        // Every process has ended: a request still held is never answered.
        PararLiberador();
        TResultadoFiscal r;
        const std::set<std::string> autorizadas = Chaves(FPasta + "/estado/autorizadas");
        const std::set<std::string> denegadas = Chaves(FPasta + "/estado/denegadas");
        const std::set<std::string> substituidas = CanceladasPorEvento(FPasta + "/estado/eventos", "110112");
        const std::set<std::string> canceladasNaAutoridade =
            CanceladasPorEvento(FPasta + "/estado/eventos", "110111");
        const std::set<int> inutilizados = NumerosInutilizados(FPasta + "/estado/inutilizacoes");
        std::map<std::string, std::vector<bool>> porChave; // key -> concluded, per row
        std::map<int, int> porNumero;
        std::map<int, std::string> canceladasVendas; // code -> key of each cancelled sale
        std::set<int> existentes;
        int maior = 0, contingencia = 0, orfaos = 0, chavesDuplas = 0, numerosDuplos = 0;
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            q.prepare("SELECT CODIGO, STATUS, NFE_CHAVEACESSO, NFE_TRANSMITIDO, NOTAFISCAL, OPERACAO FROM "
                      "VENDAS WHERE TERMINAL=?");
            q.addBindValue(terminal);
            q.exec();
            while (q.next()) {
                const int codigo = q.value(0).toInt();
                existentes.insert(codigo);
                const bool concluida = q.value(1).toString().trimmed() == "S";
                const std::string chave = q.value(2).toString().trimmed().toStdString();
                const std::string transmitido = q.value(3).toString().trimmed().toStdString();
                const int numero = q.value(4).toInt();
                // A cancelled sale's document ends cancelled at the authority (110111).
                const bool cancelada = q.value(5).toString().trimmed() == "C";
                if (cancelada)
                    canceladasVendas[codigo] = chave;
                const bool valida = cancelada
                                        ? autorizadas.count(chave) && canceladasNaAutoridade.count(chave)
                                        : (autorizadas.count(chave) && !substituidas.count(chave) &&
                                           !canceladasNaAutoridade.count(chave)) ||
                                              denegadas.count(chave);
                const bool emContingencia = chave.size() == 44 && chave[34] == '9';
                // The final pass has sent every document issued off-line.
                if (concluida && !(valida && transmitido == "SIM")) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " concluded without its NFC-e (key \"" << chave
                              << "\", " << transmitido << ");";
                } else if (!concluida && valida) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " open with the authorised NFC-e " << chave << ";";
                }
                if (chave.empty())
                    continue;
                contingencia += concluida && emContingencia ? 1 : 0;
                porChave[chave].push_back(concluida);
                if (porChave[chave].size() == 2) {
                    ++chavesDuplas;
                    problemas << " key " << chave << " on two sales;";
                }
                if (numero != NumeroDaChave(chave)) {
                    ++r.problemas;
                    problemas << " sale " << codigo << " number " << numero << " is not its key's;";
                }
                if (++porNumero[numero] == 2) {
                    ++numerosDuplos;
                    problemas << " number " << numero << " on two sales;";
                }
                maior = std::max(maior, numero);
            }
        }
        // The ledger of what was left behind, and the sequence.
        const TTerminalNFCe terminal = LerTerminal(principal);
        std::map<std::string, const TEntradaLivro*> noLivro;
        // A contingency document denied on resend whose sale kept the key it had replaced.
        std::set<std::string> negadasMantidas;
        for (const TEntradaLivro& e : terminal.livro) {
            if (!e.chave.empty())
                noLivro[e.chave] = &e;
            if (e.situacao == "MANTIDA" && denegadas.count(e.substituta))
                negadasMantidas.insert(e.substituta);
        }
        for (const std::set<std::string>* conjunto : {&autorizadas, &denegadas})
            for (const std::string& chave : *conjunto)
                if (!porChave.count(chave) && !negadasMantidas.count(chave) &&
                    !((substituidas.count(chave) || canceladasNaAutoridade.count(chave)) &&
                      noLivro.count(chave))) {
                    ++orfaos;
                    problemas << " NFC-e " << chave << " authorised for no sale;";
                }
        // Every key left behind cancelled by substitution, or its number voided (or denied, or
        // still the document of its sale); every number never recorded voided; none pending.
        int deixadas = 0, canceladas = 0, anuladas = 0, pendentes = 0;
        for (const TEntradaLivro& e : terminal.livro) {
            deixadas += e.chave.empty() ? 0 : 1;
            if (e.situacao == "PENDENTE") {
                ++pendentes;
                problemas << " ledger entry " << (e.chave.empty() ? std::to_string(e.numero) : e.chave)
                          << " still pending;";
                continue;
            }
            bool acertada = false;
            if (e.chave.empty() || !autorizadas.count(e.chave)) {
                acertada = inutilizados.count(e.numero) || denegadas.count(e.chave) ||
                           (e.situacao == "MANTIDA" && porChave.count(e.chave));
                anuladas += inutilizados.count(e.numero) ? 1 : 0;
            } else {
                acertada = substituidas.count(e.chave) || canceladasNaAutoridade.count(e.chave) ||
                           (e.situacao == "MANTIDA" && porChave.count(e.chave));
                canceladas += substituidas.count(e.chave) ? 1 : 0;
            }
            if (!acertada) {
                ++r.problemas;
                problemas << " ledger entry " << (e.chave.empty() ? std::to_string(e.numero) : e.chave) << " "
                          << e.situacao << " but the authority holds it neither cancelled nor voided;";
            }
        }
        r.problemas += pendentes;
        // The documents' ends: each key a refused sale gave up, or whose number was voided while
        // its request was held, ended with its number voided; each key cancelled at the authority
        // while its sale was open left no sale on it; a contingency document denied on resend gave
        // the sale back the key it had replaced; a sale cancelled while the key it left behind
        // waited has that key cancelled by substitution and its own document cancelled; a
        // contingency document made again in the next month is what the key it replaced was
        // cancelled by substitution for.
        int recusadas = 0, canceladasAbertas = 0, inutilizadasRetidas = 0, negadasNoReenvio = 0,
            canceladasAguardando = 0, refeitasNoMes = 0, canceladasSemResposta = 0;
        std::vector<TCancelamentoCortado> cortados;
        auto entrada = [&](const std::string& chave) -> const TEntradaLivro* {
            const auto e = noLivro.find(chave);
            return e == noLivro.end() ? nullptr : e->second;
        };
        for (const auto& [numeroTerminal, t] : FTerminais) {
            for (TCancelamentoCortado& c : CancelamentosCortados(t.raiz + "/out"))
                cortados.push_back(std::move(c));
            std::ifstream saida(t.raiz + "/out");
            for (std::string linha; std::getline(saida, linha);) {
                std::istringstream campos(linha.size() > 2 ? linha.substr(2) : std::string());
                std::string chave, outra;
                campos >> chave >> outra;
                if (linha.rfind("V ", 0) == 0 || linha.rfind("I ", 0) == 0) {
                    ++(linha[0] == 'V' ? recusadas : inutilizadasRetidas);
                    if (!inutilizados.count(NumeroDaChave(chave)) || autorizadas.count(chave)) {
                        ++r.problemas;
                        problemas << " key " << chave << " of terminal " << numeroTerminal
                                  << (linha[0] == 'V' ? " refused" : " voided while held")
                                  << " did not end voided;";
                    }
                } else if (linha.rfind("M ", 0) == 0) {
                    ++negadasNoReenvio;
                    const TEntradaLivro* e = entrada(chave);
                    const auto vendas = porChave.find(chave);
                    if (!autorizadas.count(chave) || vendas == porChave.end() ||
                        vendas->second != std::vector<bool>{true} || !e || e->situacao != "MANTIDA" ||
                        !denegadas.count(e->substituta)) {
                        ++r.problemas;
                        problemas << " key " << chave << " whose contingency document was denied is not its "
                                  << "concluded sale's, kept in the ledger;";
                    }
                } else if (linha.rfind("K ", 0) == 0) {
                    ++canceladasAguardando;
                    const auto venda = canceladasVendas.find(std::atoi(outra.c_str()));
                    if (!substituidas.count(chave) || venda == canceladasVendas.end() ||
                        !canceladasNaAutoridade.count(venda->second)) {
                        ++r.problemas;
                        problemas << " sale " << outra << " cancelled while " << chave
                                  << " waited: not both keys cancelled;";
                    }
                } else if (linha.rfind("W ", 0) == 0) {
                    ++refeitasNoMes;
                    const TEntradaLivro* e = entrada(chave);
                    if (!substituidas.count(chave) || !e || e->substituta != outra ||
                        !porChave.count(outra) || !autorizadas.count(outra)) {
                        ++r.problemas;
                        problemas << " key " << chave << " was not cancelled by substitution for " << outra
                                  << ", its contingency document made again in the next month;";
                    }
                } else if (linha.rfind("Q ", 0) == 0) {
                    ++canceladasSemResposta;
                    const auto venda = canceladasVendas.find(std::atoi(outra.c_str()));
                    if (venda == canceladasVendas.end() || venda->second != chave ||
                        !canceladasNaAutoridade.count(chave)) {
                        ++r.problemas;
                        problemas << " sale " << outra << " whose cancellation's answer was cut is not "
                                  << "recorded cancelled with its key " << chave << " cancelled at the "
                                  << "authority;";
                    }
                } else if (linha.rfind("C ", 0) == 0) {
                    ++canceladasAbertas;
                    if (!canceladasNaAutoridade.count(chave) || !noLivro.count(chave) ||
                        porChave.count(chave)) {
                        ++r.problemas;
                        problemas << " key " << chave
                                  << " cancelled at the authority while its sale was open "
                                  << "is not in the ledger alone;";
                    }
                }
            }
        }
        // A cancellation cut off by a kill ends as the authority holds it, once, its ledger entry
        // settled.
        const TResultadoCancelamentos interrompidas = ConferirCancelamentosCortados(
            principal, cortados,
            [&](const TCancelamentoCortado& c) { return canceladasNaAutoridade.count(c.chave) > 0; },
            [&](const TCancelamentoCortado& c) {
                const TEntradaLivro* e = entrada(c.chave);
                return e && e->situacao == "PENDENTE" ? "its ledger entry " + e->motivo + " pending"
                                                      : std::string();
            },
            "the authority", FEstoqueCancelamentos, problemas);
        r.problemas += interrompidas.erradas;
        const int congeladas = Congeladas(principal, terminais, problemas);
        r.problemas += congeladas;
        const int arquivosSemAutorizacao = ArquivosSemAutorizacao(principal, terminais, problemas);
        r.problemas += arquivosSemAutorizacao;
        for (int codigo : FProtegidas)
            if (!existentes.count(codigo)) {
                ++r.problemas;
                problemas << " sale " << codigo << " held an NFC-e key and was deleted;";
            }
        const int sequencia = terminal.sequencia;
        if (sequencia < maior) {
            ++r.problemas;
            problemas << " the NFC-e sequence " << sequencia << " is below the number " << maior << " held;";
        }
        // Every number drawn is a sale's, a document's the authority holds, or voided: a gap is a
        // number drawn (by a process killed before it recorded it, or given back after a 539) that
        // the final pass did not void.
        std::set<int> usados;
        for (const auto& [numero, vendas] : porNumero)
            usados.insert(numero);
        for (const std::set<std::string>* conjunto : {&autorizadas, &denegadas})
            for (const std::string& chave : *conjunto)
                usados.insert(NumeroDaChave(chave));
        int lacunas = 0;
        for (int n = 1; n <= sequencia; ++n)
            if (!usados.count(n) && !inutilizados.count(n)) {
                ++lacunas;
                problemas << " number " << n << " drawn and neither used nor voided;";
            }
        // A number voided and the number of a document the authority holds.
        for (const std::set<std::string>* conjunto : {&autorizadas, &denegadas})
            for (const std::string& chave : *conjunto)
                if (inutilizados.count(NumeroDaChave(chave))) {
                    ++numerosDuplos;
                    problemas << " number " << NumeroDaChave(chave) << " voided and held by " << chave << ";";
                }
        r.problemas += lacunas;
        // The stand-in's draws that were faults.
        std::ifstream sorteios(FPasta + "/estado/sorteios.log");
        for (std::string linha; std::getline(sorteios, linha);)
            r.falhas += linha.find("{}") == std::string::npos ? 1 : 0;
        r.problemas += orfaos + chavesDuplas + numerosDuplos;
        // Books equal the document: what each concluded sale charged and booked is its NFC-e's total.
        int ilegiveis = 0;
        const std::map<int, harness::TValoresDocumento> documentos =
            DocumentosDasVendas(principal, terminais, FPasta, problemas, ilegiveis);
        const int livros = harness::LivrosDiferentes(principal, bancoTerminal, documentos, problemas);
        r.problemas += livros + ilegiveis;
        int autorizadasComVenda = 0, denegadasComVenda = 0;
        for (const std::string& chave : autorizadas)
            autorizadasComVenda += porChave.count(chave) ? 1 : 0;
        for (const std::string& chave : denegadas)
            denegadasComVenda += porChave.count(chave) ? 1 : 0;
        r.resumo = ", authorised " + std::to_string(autorizadasComVenda) + ", denied " +
                   std::to_string(denegadasComVenda) + ", contingency " + std::to_string(contingencia) +
                   ", orphans " + std::to_string(orfaos) + ", keys twice " + std::to_string(chavesDuplas) +
                   ", numbers twice " + std::to_string(numerosDuplos) + ", left behind " +
                   std::to_string(deixadas) + ", cancelled by substitution " + std::to_string(canceladas) +
                   ", voided " + std::to_string(anuladas) + ", pending " + std::to_string(pendentes) +
                   ", frozen " + std::to_string(congeladas) + ", gaps " + std::to_string(lacunas) +
                   ", refused then voided " + std::to_string(recusadas) + ", voided while held " +
                   std::to_string(inutilizadasRetidas) + ", cancelled while open " +
                   std::to_string(canceladasAbertas) + ", denied on resend " +
                   std::to_string(negadasNoReenvio) + ", cancelled while waiting " +
                   std::to_string(canceladasAguardando) + ", cancelled without answer " +
                   std::to_string(canceladasSemResposta) + interrompidas.Resumo(PontosCancelamento()) +
                   ", made again next month " + std::to_string(refeitasNoMes) +
                   ", saved file not the authorised document " + std::to_string(arquivosSemAutorizacao);
        r.resumo += ", books checked " + std::to_string(documentos.size()) + ", books differ " +
                    std::to_string(livros + ilegiveis);
        return r;
    }

  private:
    void PararLiberador()
    {
        {
            std::lock_guard<std::mutex> trava(FTrava);
            FFim = true;
            FCondicao.notify_all();
        }
        if (FLiberador.joinable())
            FLiberador.join();
        // An outage the liberator did not see to its end ends now.
        std::unique_lock<std::mutex> trava(FTrava);
        while (FApagao != TApagao::Nenhum)
            PassoDoApagao(trava);
    }

    enum class TApagao { Nenhum, Retendo, Paralisado, Parado };

    // The outage's next step, now: the held requests let go and every request answered 108, the
    // authority stopped, or started again. Called with the lock held (released while a script or
    // a wait runs).
    void PassoDoApagao(std::unique_lock<std::mutex>& trava)
    {
        const std::string script = "'" PDV_SOURCE_DIR "/scripts/sefaz-standin' ";
        if (FApagao == TApagao::Retendo) {
            EscreverControleTravado(false);
            FApagao = TApagao::Paralisado;
            trava.unlock();
            std::this_thread::sleep_for(kApagaoProcessar);
            trava.lock();
            // Every service, the query and the status included, says it is stopped for now.
            ++FGeracao;
            EscreverArquivoControle(R"({"*": {"geracao": )" + std::to_string(FGeracao) +
                                    R"(, "cStat": 108}})");
            FFimDaEtapa = Relogio::now() + kApagaoParalisado;
            return;
        }
        if (FApagao == TApagao::Paralisado) {
            // Started again later, the authority answers as before the outage.
            EscreverControleTravado(false);
            FApagao = TApagao::Parado;
            trava.unlock();
            if (std::system((script + "stop '" + FPasta + "'").c_str()) != 0)
                std::fprintf(stderr, "pdv-harness: could not stop the stand-in authority for the outage\n");
            trava.lock();
            FFimDaEtapa = Relogio::now() + kApagaoParado;
            return;
        }
        std::string porta;
        {
            std::ifstream arquivo(FPasta + "/porta");
            std::getline(arquivo, porta);
        }
        trava.unlock();
        if (std::system((script + "start '" + FPasta + "' >/dev/null").c_str()) != 0)
            std::fprintf(stderr,
                         "pdv-harness: the stand-in authority did not start again after the outage; see "
                         "%s/standin.out\n",
                         FPasta.c_str());
        std::string depois;
        {
            std::ifstream arquivo(FPasta + "/porta");
            std::getline(arquivo, depois);
        }
        if (depois != porta)
            std::fprintf(stderr, "pdv-harness: the stand-in authority came back on port %s, not %s\n",
                         depois.c_str(), porta.c_str());
        std::error_code erro;
        fs::remove(FMarca, erro);
        trava.lock();
        FApagao = TApagao::Nenhum;
    }

    // The rows recorded "SIM" (not cancelled) whose file is not their authorised document: an
    // nfeProc holding the row's key (the signed NFe's Id and the protocol's chNFe) and its protocol.
    int ArquivosSemAutorizacao(QSqlDatabase principal, const std::vector<int>& terminais,
                               std::ostringstream& problemas) const
    {
        int quantas = 0;
        QSqlQuery q(principal);
        for (int terminal : terminais) {
            const auto t = FTerminais.find(terminal);
            q.prepare(
                "SELECT CODIGO, NFE_CHAVEACESSO, NFE_RECIBO, NFE_ARQUIVO FROM VENDAS WHERE TERMINAL=? AND "
                "NFE_TRANSMITIDO='SIM' AND COALESCE(OPERACAO, '')<>'C' AND "
                "COALESCE(NFE_SITUACAOSEFAZ, '')<>'CANCELADA' AND COALESCE(NFE_CHAVEACESSO, '')<>''");
            q.addBindValue(terminal);
            q.exec();
            while (q.next()) {
                const int codigo = q.value(0).toInt();
                const std::string chave = q.value(1).toString().trimmed().toStdString();
                const std::string protocolo = q.value(2).toString().trimmed().toStdString();
                std::string arquivo = q.value(3).toString().trimmed().toStdString();
                // The row's Windows path, below its terminal's root.
                if (t != FTerminais.end() && arquivo.size() > 3 && arquivo[1] == ':') {
                    arquivo = t->second.raiz + "/" + arquivo.substr(3);
                    for (char& c : arquivo)
                        if (c == '\\')
                            c = '/';
                }
                std::string xml;
                {
                    std::ifstream entrada(arquivo, std::ios::binary);
                    xml.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
                }
                const std::size_t raiz =
                    xml.find('<', xml.rfind("?>") == std::string::npos ? 0 : xml.find("?>"));
                const bool nfeProc = raiz != std::string::npos && xml.compare(raiz, 8, "<nfeProc") == 0;
                if (!nfeProc || protocolo.empty() || xml.find("<protNFe") == std::string::npos ||
                    xml.find("Id=\"NFe" + chave + "\"") == std::string::npos ||
                    xml.find("<chNFe>" + chave + "</chNFe>") == std::string::npos ||
                    xml.find("<nProt>" + protocolo + "</nProt>") == std::string::npos) {
                    ++quantas;
                    problemas << " sale " << codigo << " saved file not the authorised document (" << arquivo
                              << (xml.empty() ? ", missing"
                                  : nfeProc   ? ", other key or protocol"
                                              : ", no nfeProc")
                              << ");";
                }
            }
        }
        return quantas;
    }

    struct TTerminal {
        std::string raiz;
        std::unique_ptr<TImpressorasTerminal> impressoras;
    };

    struct TTerminalNFCe {
        int sequencia = -1;
        std::vector<TEntradaLivro> livro;
    };

    // The terminal database's NFCE_SEQUENCIA and ledger, over a connection like the main one.
    TTerminalNFCe LerTerminal(QSqlDatabase principal)
    {
        std::string banco;
        for (const auto& [terminal, t] : FTerminais) {
            std::ifstream ini(t.raiz + "/LOJAMESTRE/Binarios/LOJAMESTRE.ini");
            for (std::string linha; std::getline(ini, linha);)
                if (linha.rfind("DBConfig=", 0) == 0)
                    banco = linha.substr(9);
            break;
        }
        TTerminalNFCe t;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(principal, "harness-nfce-terminal");
            db.setDatabaseName(QString::fromStdString(banco));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO");
                t.sequencia = q.next() ? q.value(0).toInt() : -1;
                q.exec("SELECT MOTIVO, CHAVE, NUMERO, SITUACAO, CHAVE_SUBSTITUTA FROM NFCE_PENDENCIAS");
                while (q.next()) {
                    TEntradaLivro e;
                    e.motivo = q.value(0).toString().trimmed().toStdString();
                    e.chave = q.value(1).toString().trimmed().toStdString();
                    e.numero = q.value(2).toInt();
                    e.situacao = q.value(3).toString().trimmed().toStdString();
                    e.substituta = q.value(4).toString().trimmed().toStdString();
                    t.livro.push_back(e);
                }
                q.clear();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase("harness-nfce-terminal");
        return t;
    }

    // The documents the terminal has made so far (its NFCe folder's XML files).
    static std::size_t Assinadas(const std::string& raiz)
    {
        std::size_t quantas = 0;
        std::error_code erro;
        for (const auto& arquivo : fs::recursive_directory_iterator(raiz + "/LOJAMESTRE/NFCe", erro))
            quantas += arquivo.path().extension() == ".xml" ? 1 : 0;
        return quantas;
    }

    // Every request held from now on, for one more victim (let go by the liberator once each has
    // died, kReterMaxMs at most).
    void Reter()
    {
        std::lock_guard<std::mutex> trava(FTrava);
        ++FVitimasRetidas;
        if (FVitimasRetidas == 1)
            FRetendoDesde = Relogio::now();
        EscreverControleTravado(true);
    }

    // controle.json: every authorisation request held (`reter`), or each drawing its fault. Each
    // writing changes the entry (its "geracao"), which lets go every request held until then.
    void EscreverControle(bool reter)
    {
        std::lock_guard<std::mutex> trava(FTrava);
        EscreverControleTravado(reter);
    }
    void EscreverControleTravado(bool reter) const
    {
        ++FGeracao;
        std::ostringstream texto;
        texto << R"({"NfeAutorizacao": {"geracao": )" << FGeracao << ", ";
        if (reter)
            texto << R"("falha": "reter"}})";
        else
            texto << R"("sortear": )" << kSorteio << R"(, "semente": )" << FSemente << "}}";
        EscreverArquivoControle(texto.str());
    }
    // The month-end phase's terminals run on a clock of their own: the stand-in does not hold an
    // NFC-e's emission time against its clock ("toleranciaEmissao" off).
    void EscreverArquivoControle(const std::string& texto) const
    {
        const std::string arquivo = FPasta + "/controle.json";
        std::ofstream(arquivo + ".novo") << R"({"toleranciaEmissao": false, )" << texto.substr(1) << "\n";
        fs::rename(arquivo + ".novo", arquivo);
    }

    // The thread that lets held requests go, every kLiberarMs; while victims are to die in the
    // stand-in, every request stays held (kReterMaxMs at most).
    void Liberar()
    {
        std::unique_lock<std::mutex> trava(FTrava);
        while (!FFim) {
            FCondicao.wait_for(trava,
                               FApagao != TApagao::Nenhum ? std::chrono::milliseconds(100) : kLiberarMs);
            if (FFim)
                break;
            if (FApagao != TApagao::Nenhum) {
                if (Relogio::now() >= FFimDaEtapa)
                    PassoDoApagao(trava);
                continue;
            }
            if (FVitimasRetidas > 0 && Relogio::now() - FRetendoDesde < kReterMaxMs)
                continue;
            FVitimasRetidas = 0;
            EscreverControleTravado(false);
        }
    }

    std::string FPasta;
    const unsigned FSemente;
    std::map<int, TTerminal> FTerminais;
    std::set<int> FProtegidas;
    mutable std::map<int, std::optional<Relogio::time_point>> FAssinadaEm;
    // By terminal, the documents it had made when its last victim to die in the stand-in started.
    mutable std::map<int, std::size_t> FAssinadasAntes;
    mutable std::mutex FTrava;
    mutable std::condition_variable FCondicao;
    mutable int FVitimasRetidas = 0;
    mutable long FGeracao = 0;
    Relogio::time_point FRetendoDesde;
    TApagao FApagao = TApagao::Nenhum;
    Relogio::time_point FFimDaEtapa;
    std::string FMarca;
    bool FFim = false;
    std::thread FLiberador;
};

class TTrabalhoNFCe : public TTrabalhoComImpressoras
{
  public:
    void Montar(TContextoPrincipal& contexto) override
    {
        contexto.ZURoNFe1 = CriarZURoNFe();
        contexto.ZURoPosPrinter1 = CriarZURoPosPrinter();
        contexto.ZURoNFeDANFeESCPOS1 = std::make_unique<nfe::TZURoNFeDANFeESCPOS>();
        contexto.ZURoSAT1 = std::make_unique<TZURoSATNaoImplementado>();
    }

    void Configurar(TContextoPrincipal& contexto) override
    {
        FContexto = &contexto;
        contexto.Configuracao.PortaImpressora = QString::fromStdString(FPronta);
        // The fiscal routines' messages go to the terminal's mensagens.txt. Through an outage the
        // question of contingency under a new number is answered yes; otherwise no.
        TTelaFiscal tela;
        tela.MostrarMensagem = [](const QString& texto, const QString& titulo, bool) {
            Anotar(titulo.toStdString() + ": " + texto.toStdString());
        };
        tela.Perguntar = [this](const QString& texto, const QString& titulo) {
            const bool sim = NoApagao() || FContingencia;
            Anotar(titulo.toStdString() + ": " + texto.toStdString() + (sim ? " Sim" : " Não"));
            return sim;
        };
        auto servicos = std::make_unique<TServicosFiscais>(contexto, TServicosFiscais::TCriarPreview{},
                                                           TServicosFiscais::TRelogio{}, tela);
        servicos->SetEsperaNFCe(kEsperaMs);
        contexto.ServicosFiscais = std::move(servicos);
        // The NF-e folders under the terminal's root, as the program's start makes them.
        contexto.ServicosFiscais->CriarPastasFiscais();
    }

    std::string AntesDaVenda(int) override
    {
        std::string nome;
        // One sale in five prints on the printer out of paper, one in ten is issued in contingency.
        // Through an outage the cashier begins one sale in three in contingency, the others on-line
        // (the terminal switched back to normal), and every sale once the authority is back.
        const bool semPapel = SortearSemPapel();
        const bool contingencia =
            NoApagao() ? ApagaoEmCurso() && std::uniform_int_distribution<int>(0, 2)(FSorteio) == 0
                       : !FSemFalhas && std::uniform_int_distribution<int>(0, 9)(FSorteio) == 0;
        FContexto->Configuracao.PortaImpressora = QString::fromStdString(semPapel ? FSemPapel : FPronta);
        FContexto->FContigencia = contingencia;
        if (semPapel)
            nome = "sem-papel";
        if (contingencia)
            nome += nome.empty() ? "contingencia" : "+contingencia";
        return nome;
    }

    int TentativasF5() const override { return 6; }

    // The authority did not answer: the cashier switches the terminal to contingency (CTRL+X).
    void DepoisDeFalhar() override
    {
        if (NoApagao())
            FContexto->FContigencia = true;
    }

    // The authority's controle.json, written by this worker alone during the documents' ends
    // (the emission-time check off, as for every terminal of the run). Each writing lets go the
    // requests held until then.
    void Autoridade(TResposta resposta) override
    {
        const char* servicos = "";
        switch (resposta) {
        case TResposta::Recusar:
            servicos = R"(, "NfeAutorizacao": {"protocolo": 704})";
            break;
        case TResposta::Reter:
            servicos = R"(, "NfeAutorizacao": {"falha": "reter"})";
            break;
        case TResposta::Negar:
            servicos = R"(, "NfeAutorizacao": {"protocolo": 302})";
            break;
        case TResposta::SemConsulta:
            servicos = R"(, "NfeConsultaProtocolo": {"falha": "fechar"})";
            break;
        case TResposta::SemRespostaEvento:
            servicos = R"(, "RecepcaoEvento": {"falha": "fechar"})";
            break;
        case TResposta::Normal:
            break;
        }
        const std::string arquivo = FStandin + "/controle.json";
        std::ofstream(arquivo + ".novo") << R"({"toleranciaEmissao": false)" << servicos << "}\n";
        fs::rename(arquivo + ".novo", arquivo);
    }

    bool ComAutoridade() const override { return true; }

    std::optional<std::string> AguardarAutorizada(const std::string& chave) override
    {
        std::string protocolo;
        return Autorizada(chave, protocolo);
    }

    int InutilizarNaAutoridade(const std::string& chave, std::string& motivo) override
    {
        nfe::TZURoNFe* c = Componente();
        if (!c) {
            motivo = "the NF-e component is not set up";
            return 0;
        }
        try {
            return pdvtest::InutilizarNaAutoridade(*c, chave, "Numero inutilizado pela retaguarda");
        } catch (const std::exception& erro) {
            motivo = erro.what();
            return 0;
        }
    }

    void Contingencia(bool ligar) override
    {
        FContingencia = ligar;
        FContexto->FContigencia = ligar;
    }

    std::optional<std::string> Reenviar(int codigo) override
    {
        nfe::TZURoNFe* c = Componente();
        if (!c)
            return "the NF-e component is not set up";
        QString arquivo;
        {
            QSqlQuery q(FContexto->ConexaoPrincipal());
            q.prepare("SELECT NFE_ARQUIVO FROM VENDAS WHERE CODIGO=?");
            q.addBindValue(codigo);
            if (!q.exec() || !q.next())
                return "the sale could not be read";
            arquivo = q.value(0).toString();
        }
        std::optional<std::string> falha = ReenviarVenda(*c, codigo, arquivo);
        // The authority answered: the keys left behind are settled, as after "Reenviar NF".
        if (!falha) {
            const TResumoAcertoNFCe resumo = AcertarPendenciasNFCe(*FContexto);
            if (resumo.SemResposta)
                Anotar("the settle after the resend had no answer: " + resumo.Falha.toStdString());
        }
        return falha;
    }

    std::optional<std::string> CancelarVenda(int codigo) override
    {
        return CancelarComoAJanela(
            *FContexto,
            [codigo](TCancelamentoVenda& c) {
                return c.CancelarNFCe(codigo, QStringLiteral("Mercadoria devolvida pelo cliente"));
            },
            Anotar);
    }

    std::optional<std::string> CancelarNaAutoridade(const std::string& chave) override
    {
        std::string protocolo;
        if (std::optional<std::string> falha = Autorizada(chave, protocolo))
            return falha;
        nfe::TZURoNFe* componente = Componente();
        if (!componente)
            return "the NF-e component is not set up";
        try {
            const int cStat =
                pdvtest::CancelarNaAutoridade(*componente, chave, protocolo, "Cancelada pela retaguarda");
            if (cStat != 135)
                return "the cancellation got " + std::to_string(cStat);
        } catch (const std::exception& erro) {
            return std::string(erro.what());
        }
        return std::nullopt;
    }

    // The start-up's settling: only when the authority answers, as the checkout's start asks it.
    void AcertarNoInicio(std::vector<std::string>& linhas) override
    {
        try {
            const TResumoAcertoNFCe resumo = AcertarPendenciasNFCe(*FContexto, true);
            for (const QString& aviso : resumo.Avisos)
                Anotar("Acerto no início: " + aviso.toStdString());
            linhas.push_back("L " + std::to_string(resumo.Acertadas) + " " +
                             std::to_string(resumo.Pendentes));
            if (resumo.SemResposta)
                linhas.push_back("F the start's settling had no answer: " + resumo.Falha.toStdString());
        } catch (const std::exception& erro) {
            linhas.push_back(std::string("F the start's settling failed: ") + erro.what());
        }
    }

    std::vector<std::string> DeixadasPelaVenda(int codigo) override
    {
        std::vector<std::string> chaves;
        for (const TPendenciaNFCe& p : TPendenciasNFCe(*FContexto).Lista())
            if (p.Venda == codigo && !p.Chave.trimmed().isEmpty())
                chaves.push_back(p.Chave.trimmed().toStdString());
        return chaves;
    }

    bool NoApagao() const override { return !FApagao.empty(); }
    bool ApagaoEmCurso() const override
    {
        std::error_code erro;
        return NoApagao() && fs::exists(FApagao, erro);
    }

    void Acertar(bool livro, std::vector<std::string>& linhas) override
    {
        try {
            auto* servicos = dynamic_cast<TServicosFiscais*>(FContexto->ServicosFiscais.get());
            if (!servicos || !servicos->NFe())
                throw std::runtime_error("the NF-e component is not set up");
            if (livro) {
                const TResumoAcertoNFCe resumo = AcertarPendenciasNFCe(*FContexto);
                linhas.push_back("L " + std::to_string(resumo.Acertadas) + " " +
                                 std::to_string(resumo.Pendentes));
                if (resumo.SemResposta)
                    linhas.push_back("F the ledger's settling had no answer: " + resumo.Falha.toStdString());
                return;
            }
            servicos->PrepararNFCe();
            nfe::TZURoNFe& componente = *servicos->NFe();
            // The concluded sales this terminal issued off-line, sent as "Reenviar NF" does.
            std::vector<std::pair<int, QString>> vendas;
            {
                QSqlQuery q(FContexto->ConexaoPrincipal());
                q.prepare("SELECT CODIGO, NFE_ARQUIVO FROM VENDAS WHERE TERMINAL=? AND STATUS='S' AND "
                          "NFE_TRANSMITIDO='OFFLINE' AND TIPONF='NFCE' ORDER BY CODIGO");
                q.addBindValue(FContexto->Configuracao.TerminalPDV);
                if (!q.exec())
                    throw std::runtime_error("the sales issued off-line could not be read");
                while (q.next())
                    vendas.emplace_back(q.value(0).toInt(), q.value(1).toString());
            }
            for (const auto& [codigo, arquivo] : vendas) {
                const std::optional<std::string> falha = ReenviarVenda(componente, codigo, arquivo);
                linhas.push_back(!falha ? "E " + std::to_string(codigo)
                                        : "F sale " + std::to_string(codigo) +
                                              " issued off-line was not sent: " + *falha);
            }
            // No sale of this terminal is under way: its numbers drawn and never recorded enter the
            // ledger.
            TPendenciasNFCe(*FContexto).ProcurarNumerosSemRegistro();
        } catch (const std::exception& erro) {
            linhas.push_back(std::string("F the final pass failed: ") + erro.what());
        }
    }

  private:
    // The NF-e component, set up as an NFC-e issue has it; null when there is none.
    nfe::TZURoNFe* Componente()
    {
        auto* servicos = dynamic_cast<TServicosFiscais*>(FContexto->ServicosFiscais.get());
        if (!servicos || !servicos->NFe())
            return nullptr;
        servicos->PrepararNFCe();
        return servicos->NFe();
    }

    // Waits, generously, until the stand-in holds the key authorised (a held request is
    // processed once let go); its protocol.
    std::optional<std::string> Autorizada(const std::string& chave, std::string& protocolo)
    {
        const std::string proc = FStandin + "/estado/autorizadas/" + chave + "-procNFe.xml";
        std::string texto;
        for (const auto prazo = Relogio::now() + std::chrono::seconds(60);
             texto.find("</nProt>") == std::string::npos;) {
            if (Relogio::now() > prazo)
                return "the authority did not authorise it within 60 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream arquivo(proc);
            texto.assign(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
        }
        protocolo = pdvtest::ProtocoloDoProc(texto);
        return std::nullopt;
    }

    // "Reenviar NF" of a concluded sale issued off-line (its file as the row stores it); the last
    // message when it was not sent.
    std::optional<std::string> ReenviarVenda(nfe::TZURoNFe& componente, int codigo, const QString& arquivo)
    {
        QString ultima;
        TDialogosEmitidas dialogos;
        dialogos.MostrarMensagem = [&ultima](const QString& texto, const QString& titulo, bool) {
            ultima = texto;
            Anotar(titulo.toStdString() + ": " + texto.toStdString());
        };
        bool enviada = false;
        try {
            componente.NotasFiscais().Clear();
            enviada = TReenvioNFCe(*FContexto, componente, dialogos)
                          .Reenviar(codigo, QString::fromStdString(
                                                platform::MapWindowsPath(arquivo.trimmed().toStdString())));
        } catch (const std::exception& erro) {
            ultima = QString::fromUtf8(erro.what());
        }
        componente.NotasFiscais().Clear();
        if (enviada)
            return std::nullopt;
        return ultima.isEmpty() ? std::string("not sent") : ultima.toStdString();
    }

    // One line of the terminal's mensagens.txt.
    static void Anotar(const std::string& texto)
    {
        std::ofstream(Ambiente("PDV_ROOT") + "/mensagens.txt", std::ios::app) << texto << "\n";
    }

    const std::string FApagao = Ambiente("PDV_HARNESS_APAGAO");
    const std::string FStandin = Ambiente("PDV_HARNESS_STANDIN");
    // The cashier answers yes to contingency under a new number.
    bool FContingencia = false;
};

} // namespace

std::unique_ptr<TModoFiscal> CriarModoNFCe()
{
    return std::make_unique<TModoNFCe>();
}

std::unique_ptr<TTrabalhoFiscal> CriarTrabalhoNFCe()
{
    return std::make_unique<TTrabalhoNFCe>();
}

} // namespace harness
