#pragma once
// The devices of a demo NFC-e terminal tested through the main window: the
// stand-in authority (started by its script), the receipt printer emulator
// (escpos-emu) writing under a folder of the test's, the program pointed at
// the stand-in's services table and CA, and the fiscal routines' screen that
// records what they show and ask. A window fixture holds it as a second base.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "AutoridadeNFCe.h"
#include "EscPosEmulador.h"
#include "MontagemFiscalTeste.h"
#include "SefazStandin.h"
#include "ZURoDFeSSL.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"

// Inside an anonymous namespace, as the printer emulator's own class: each test
// file gets its own copy.
namespace
{
namespace nfceteste
{

struct TDispositivosNFCe {
    // How long a wait for the stand-in or the printer goes on: ample on a busy machine, where a
    // held request let go or a receipt may take seconds to come out.
    static constexpr int kPrazoMs = 60000;

    // The printer emulator started with `impressora` (its options) and the
    // program pointed at the stand-in; returns the SQL that sets the
    // terminal's row on them (in contingency when asked).
    std::string IniciarDispositivos(const std::vector<std::string>& impressora, bool contingencia)
    {
        servicosStandin_.emplace("PDV_NFE_SERVICOS", sefaz_.Dir() + "ZURoNFeServicos.ini");
        caStandin_.emplace("PDV_NFE_CA", sefaz_.Dir() + "certs/ca.pem");
        emulador_ = std::make_unique<Emulador>(impressora, saida_.path().toStdString());
        return fiscalteste::SqlTerminalStandin(sefaz_.Dir(), emulador_->Porta(), contingencia);
    }

    // How the stand-in takes the next requests (its control JSON).
    void Controle(const std::string& json) { sefaz_.Controle(json); }
    // The stand-in stopped (no request arrives) and started again on the same state.
    void Parar() { standin::Executar(std::string(SEFAZ_STANDIN) + " stop " + sefaz_.Dir()); }
    void Voltar() { standin::Executar(std::string(SEFAZ_STANDIN) + " start " + sefaz_.Dir()); }

    // The keys the stand-in holds in one of its folders.
    std::set<QString> Chaves(const char* pasta) const
    {
        std::set<QString> chaves;
        // The stand-in writes each document as "<name>.novo" and renames it once whole: a key
        // counts from its finished document only, never while it is still being written.
        const QDir dir(QString::fromStdString(sefaz_.Dir() + "estado/" + pasta));
        for (const QString& nome : dir.entryList({QStringLiteral("*-procNFe.xml")}, QDir::Files))
            chaves.insert(nome.left(44));
        return chaves;
    }
    // Until the stand-in holds `chave` in that folder (a held request let go).
    bool Esperar(const char* pasta, const QString& chave) const
    {
        for (const QDeadlineTimer prazo(kPrazoMs); !Chaves(pasta).count(chave) && !prazo.hasExpired();)
            QTest::qWait(20);
        return Chaves(pasta).count(chave) > 0;
    }
    // Until the stand-in holds that many authorised keys (held requests processed).
    void EsperarAutorizadas(size_t n) const
    {
        for (const QDeadlineTimer prazo(kPrazoMs); Chaves("autorizadas").size() < n && !prazo.hasExpired();)
            QTest::qWait(20);
    }
    // The procNFe the stand-in keeps of an authorised key (empty when it has none).
    std::string ProcAutorizada(const QString& chave) const
    {
        return fiscalteste::LerArquivo(sefaz_.Dir() + "estado/autorizadas/" + chave.toStdString() +
                                       "-procNFe.xml");
    }

    // The key cancelled at the authority through `c` (event 110111, with the protocol the stand-in
    // gave it).
    void CancelarNaAutoridade(nfe::TZURoNFe& c, const QString& chave) const
    {
        EXPECT_EQ(pdvtest::CancelarNaAutoridade(c, chave.toStdString(),
                                                pdvtest::ProtocoloDoProc(ProcAutorizada(chave)),
                                                "Cancelada pelo teste"),
                  135);
    }

    // The printer's transcript once it holds `cortes` full cuts (receipts), or
    // as it stands when they do not come.
    std::string Transcricao(size_t cortes = 1) const
    {
        std::string texto;
        for (const QDeadlineTimer prazo(kPrazoMs);;) {
            texto = fiscalteste::LerArquivo(saida_.filePath(QStringLiteral("transcricao.txt")).toStdString());
            size_t n = 0;
            for (size_t p = texto.find("[CORTE TOTAL]"); p != std::string::npos && n < cortes;
                 p = texto.find("[CORTE TOTAL]", p + 1))
                ++n;
            if (n >= cortes || prazo.hasExpired())
                break;
            QTest::qWait(20);
        }
        return texto;
    }

    standin::TSefazStandin sefaz_;
    QTemporaryDir saida_;
    std::unique_ptr<Emulador> emulador_;
    std::optional<fiscalteste::Variavel> servicosStandin_;
    std::optional<fiscalteste::Variavel> caStandin_;
    fiscalteste::TelaGravada tela_;
};

} // namespace nfceteste
} // namespace
