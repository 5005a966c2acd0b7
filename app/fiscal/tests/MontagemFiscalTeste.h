#pragma once
// Test support of the fiscal set-up: the context's components and receipts
// made as the program's entry makes them, the dialogs of the fiscal routines
// recorded instead of shown, the terminal's row pointed at the stand-in
// authority, the SAT emulator library activated and associated as sat-check
// does, and a text file read whole.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QString>

#include "ContextoPrincipal.h"
#include "PathMap.h"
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
#include "ZURoSATExtratoFortes.h"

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
    ctx.ZURoSATExtratoFortes1 = std::make_unique<TZURoSATExtratoFortes>();
    ctx.ZURoMail1 = std::make_unique<TZURoMail>();
}

// The stand-in authority's CSC (id and code) and the password of its client certificate.
inline constexpr const char* kIdCSCStandin = "000001";
inline constexpr const char* kCSCStandin = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
inline constexpr const char* kSenhaStandin = "Senha.Standin#7";

// The statement that points the terminal's row at the stand-in started in
// `pastaStandin` (its client certificate, the CSC it accepts), the receipt
// printer at `porta` with the ESC/POS DANFCe, in normal emission or in
// contingency.
inline std::string SqlTerminalStandin(const std::string& pastaStandin, const std::string& porta,
                                      bool contingencia = false)
{
    return "UPDATE CONFIGURACAO SET NFE_CERTIFICADO_LOCAL = '" + pastaStandin +
           "certs/cliente.pfx', NFE_CERTIFICADO_SENHA = '" + kSenhaStandin + "', NFCE_IDCSC = '" +
           kIdCSCStandin + "', NFCE_CSC = '" + kCSCStandin + "', PORTAESCPOS = '" + porta +
           "', NFCE_DANFE = 'PDV', NFE_FORMAEMISSAO = " + (contingencia ? "2" : "1") + ";";
}

// The official schemas copied where the terminal reads them (C:\LOJAMESTRE\Schemas).
inline void CopiarSchemas()
{
    std::filesystem::copy(std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00",
                          platform::MapWindowsPath("C:\\LOJAMESTRE\\Schemas"),
                          std::filesystem::copy_options::recursive);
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
    // The questions asked, each answered by `responder` (none: no).
    std::vector<QString> perguntas;
    std::function<bool(const QString& pergunta, const QString& titulo)> responder;
    // Runs once, at the next status shown with this text (what a test does
    // while the routine waits on the authority).
    QString statusAguardado;
    std::function<void()> aoMostrarStatus;

    TTelaFiscal Tela()
    {
        TTelaFiscal tela;
        tela.MostrarMensagem = [this](const QString& texto, const QString& titulo, bool erro) {
            mensagens.push_back({texto, titulo, erro});
        };
        tela.MostrarStatusNFe = [this](const QString& titulo, const QString& texto, bool mostrar) {
            status.push_back({titulo, texto, mostrar});
            if (mostrar && aoMostrarStatus && texto == statusAguardado) {
                auto acao = std::move(aoMostrarStatus);
                aoMostrarStatus = {};
                acao();
            }
        };
        tela.Perguntar = [this](const QString& pergunta, const QString& titulo) {
            perguntas.push_back(pergunta);
            return responder ? responder(pergunta, titulo) : false;
        };
        return tela;
    }
};

// The components and the program's fiscal routines on the context, their
// dialogs recorded in `tela` when one is given, the authority's wait for
// each answer shortened from 18 s to 2 s.
inline void MontarServicosFiscais(TContextoPrincipal& ctx, TelaGravada* tela = nullptr)
{
    MontarComponentes(ctx);
    auto servicos = std::make_unique<TServicosFiscais>(ctx, TServicosFiscais::TCriarPreview{},
                                                       TServicosFiscais::TRelogio{},
                                                       tela ? tela->Tela() : TTelaFiscal{});
    servicos->SetEsperaNFCe(2000);
    ctx.ServicosFiscais = std::move(servicos);
}

// An environment variable set for the life of the object and restored after.
class Variavel
{
  public:
    Variavel(const char* nome, const std::string& valor) : FNome(nome)
    {
        if (const char* antes = std::getenv(nome))
            FAntes = antes;
        ::setenv(nome, valor.c_str(), 1);
    }
    ~Variavel()
    {
        if (FAntes)
            ::setenv(FNome, FAntes->c_str(), 1);
        else
            ::unsetenv(FNome);
    }
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

  private:
    const char* FNome;
    std::optional<std::string> FAntes;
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
