#pragma once
// The devices of a demo NFC-e terminal tested through the main window: the
// stand-in authority (started by its script), the receipt printer emulator
// (escpos-emu) writing under a folder of the test's, the program pointed at
// the stand-in's services table and CA, and the fiscal routines' screen that
// records what they show and ask. A window fixture holds it as a second base.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "EscPosEmulador.h"
#include "MontagemFiscalTeste.h"
#include "SefazStandin.h"

// Inside an anonymous namespace, as the printer emulator's own class: each test
// file gets its own copy.
namespace
{
namespace nfceteste
{

struct TDispositivosNFCe {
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

    standin::TSefazStandin sefaz_;
    QTemporaryDir saida_;
    std::unique_ptr<Emulador> emulador_;
    std::optional<fiscalteste::Variavel> servicosStandin_;
    std::optional<fiscalteste::Variavel> caStandin_;
    fiscalteste::TelaGravada tela_;
};

} // namespace nfceteste
} // namespace
