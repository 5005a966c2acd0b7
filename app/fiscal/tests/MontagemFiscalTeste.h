#pragma once
// Test support of the fiscal set-up: the context's components and receipts
// made as the program's entry makes them, the dialogs of the fiscal routines
// recorded instead of shown, the SAT emulator library activated and
// associated as sat-check does, and a text file read whole.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QString>

#include "ContextoPrincipal.h"
#include "ImpressoraPos.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosNFe.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoMail.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoSATCheckout.h"
#include "ZURoSATExtratoESCPOS.h"

namespace fiscalteste
{

// The components, the receipts and the mail component of the program (the
// scale stays the stand-in).
inline void MontarComponentes(TContextoPrincipal& ctx)
{
    ctx.ZURoNFe1 = CriarZURoNFe();
    ctx.ZURoSAT1 = std::make_unique<TZURoSATCheckout>();
    ctx.FZURoIntegradorCeara = std::make_unique<TZURoIntegradorCheckout>();
    ctx.ZURoPosPrinter1 = CriarZURoPosPrinter();
    ctx.ZURoNFeDANFeESCPOS1 = std::make_unique<nfe::TZURoNFeDANFeESCPOS>();
    ctx.ZURoNFeDANFCeFortes1 = std::make_unique<nfe::TZURoNFeDANFCeFortes>();
    ctx.ZURoSATExtratoESCPOS1 = std::make_unique<TZURoSATExtratoESCPOS>();
    ctx.ZURoMail1 = std::make_unique<TZURoMail>();
}

// What the fiscal routines showed.
struct TelaGravada {
    struct Mensagem {
        QString texto, titulo;
        bool erro;
    };
    struct Status {
        QString titulo, status;
        bool mostrar;
    };
    std::vector<Mensagem> mensagens;
    std::vector<Status> status;

    TTelaFiscal Tela()
    {
        TTelaFiscal tela;
        tela.MostrarMensagem = [this](const QString& texto, const QString& titulo, bool erro) {
            mensagens.push_back({texto, titulo, erro});
        };
        tela.MostrarStatusNFe = [this](const QString& titulo, const QString& texto, bool mostrar) {
            status.push_back({titulo, texto, mostrar});
        };
        return tela;
    }
};

inline std::string LerArquivo(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream texto;
    texto << f.rdbuf();
    return texto.str();
}

// The emulator library's device (its state under $PDV_ROOT) activated with
// the code for the emitter and associated with the software house + emitter
// and the signature, through sat-check; true when both answered success.
inline bool AtivarEAssociarEmulador(const std::string& codigo, const std::string& cnpjSoftwareHouse,
                                    const std::string& cnpjEmitente, const std::string& assinatura)
{
    const std::string satCheck = std::string(PDV_BINARY_DIR) + "/bin/sat-check --lib '" + SAT_EMULADOR +
                                 "' --codigo '" + codigo + "' ";
    const std::string ativar = satCheck + "ativar " + cnpjEmitente + " 35 >/dev/null";
    const std::string associar =
        satCheck + "associar " + cnpjSoftwareHouse + cnpjEmitente + " '" + assinatura + "' >/dev/null";
    return std::system(ativar.c_str()) == 0 && std::system(associar.c_str()) == 0;
}

} // namespace fiscalteste
