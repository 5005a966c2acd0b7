#pragma once
// The settings of the fiscal and printing components, worked out from the
// terminal configuration in one pure function: the NF-e component (the
// certificate, the document model, the CSC, the environment, the waits of the
// web services, the security libraries, the services table and CA file), the
// receipt printer of the main window and its NFC-e receipts, the SAT
// component with its receipt, the MF-e integrator link and the colours of the
// two emission-mode hints. The fiscal routines (TServicosFiscais) apply them;
// nothing here touches a component, a file or the database.
//
// Settings that stop the set-up of a fiscal terminal come back as texts
// (TAjustesNFe::Erro, TAjustesSAT::Erro): an environment other than 0
// (production) or 1 (homologation), a QR-code version or a SAT model that is no
// value of its list. The setting itself is then left out (std::nullopt),
// never replaced by a default: no terminal falls back to production.
//
// DescreverAjustes gives the whole set as text, one "Componente.Propriedade =
// valor" per line, with the certificate password and the CSC shown only as
// "(informada)" or "(vazia)": the text may go to a test's golden file or a
// log.
//
// Example: a fiscal NFC-e terminal with NFE_AMBIENTE "1", NFE_FORMAEMISSAO "2"
// and TIPO_IMPRESSAO "PDV" gives NFe.Ambiente taHomologacao, NFe.FormaEmissao
// teOffLine (with the contingency flag), the ESC/POS DANFCe, and the hint
// colours Contingencia yellow, Normal white.

#include <optional>

#include <QColor>
#include <QString>

#include "AppFuncoes.h"
#include "ZURoDFeSSLTipos.h"
#include "ZURoPosPrinterTypes.h"
#include "ZURoSAT.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoNFe.h"

struct TRConfiguracao;

// The CONFIGURACAO columns the set-up reads besides the configuration record,
// as stored (texts, not yet checked).
struct TLinhaConfiguracaoFiscal {
    QString NFE_AMBIENTE;     // 0 production, 1 homologation
    QString NFE_FORMAEMISSAO; // 1 normal, 2 contingency
    QString SATMODELO;        // 0 none, 1 cdecl library, 2 stdcall library, 3 MF-e integrator
    QString SATDLL;
    QString REGTRIBISSQN;
};

// The main window's fiscal flags and what the environment gives.
struct TEstadoFiscal {
    bool TipoVendaFiscal = false;
    QString NaturezaFiscal; // "NFCE" or "SAT"; any other text is neither
    bool Contingencia = false;
    int Terminal = 0;    // the SAT's cash-register number
    QString NFeServicos; // $PDV_NFE_SERVICOS: the services table file; empty for the built-in one
    QString NFeCA;       // $PDV_NFE_CA: the CA file trusted for TLS; empty for the system's store
};

// Settings fixed by the program (the main window's design), applied once when
// the fiscal routines are made.
struct TAjustesProjeto {
    TBibliotecasSSL NFeBibliotecas; // Windows CryptoAPI, WinHTTP, MSXML
    nfe::TfisModeloDF NFeModeloDF = nfe::TfisModeloDF::moNFCe;
    bool NFeSepararPorAno = true; // document files by year and month
    bool NFeSepararPorMes = true;
    QString NFeQuebradeLinha = QStringLiteral("|"); // line break of the web-service answers
    // Both DANFCe objects.
    TfisTipoImpressao DANFCeTipo = TfisTipoImpressao::tiNFCe;
    int DANFCeLarguraBobina = 298;
    bool DANFCeQRCodeLateral = true;
    bool DANFCeLogoLateral = true;
    int DANFCeCasasQuantidade = 2;
    int DANFCeCasasValorUnitario = 2;
    QString SATPrefixoCFe = QStringLiteral("AD");
    QString SATPrefixoCFeCanc = QStringLiteral("ADC");
    TZURoPosPrinterModelo ImpressoraModelo = TZURoPosPrinterModelo::ppEscPosEpson;
    QString ImpressoraNomeDocumento = QStringLiteral("Zezuv Ivizadid - NFCe");
    // Printed in the footer of every receipt.
    QString Sistema = QStringLiteral("LOJAMESTRE");
};

// SetCertificado.
struct TAjustesNFe {
    QString ArquivoPFX;
    QString NumeroSerie;
    QString Senha;                                              // secret
    TfisTipoImpressao TipoDANFE = TfisTipoImpressao::tiRetrato; // of the linked receipt
    nfe::TfisModeloDF ModeloDF = nfe::TfisModeloDF::moNFCe;
    nfe::TfisVersaoDF VersaoDF = nfe::TfisVersaoDF::ve400;
    std::optional<nfe::TfisVersaoQrCode> VersaoQRCode;
    QString IdCSC;
    QString CSC; // secret
    std::optional<TfisTipoAmbiente> Ambiente;
    QString UF;
    int AguardarConsultaRet = 5000; // milliseconds
    int TimeOut = 18000;            // milliseconds
    int IntervaloTentativas = 3000; // milliseconds
    int Tentativas = 10;
    bool AjustaAguardaConsultaRet = true;
    bool Visualizar = false;
    bool ExibirErroSchema = false;
    QString FormatoAlerta = QStringLiteral("[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%");
    TfisTipoEmissao FormaEmissao = TfisTipoEmissao::teNormal;
    TBibliotecasSSL Bibliotecas;
    TSSLType SSLType = TSSLType::LT_all;
    QString IniServicos;
    QString CABundle;
    // The DANFCe an issue prints through: the report form (ZURoNFeDANFCeFortes1)
    // for a print mode (TIPO_IMPRESSAO) other than "PDV", else the ESC/POS one.
    bool DANFCeFortes = false;
    // What stops the set-up of a fiscal NFC-e terminal; empty when nothing does.
    QString Erro;
};

// NFCePreparaImpressora: the receipt printer, its port and the ESC/POS DANFCe.
struct TAjustesImpressora {
    TZURoPosPrinterModelo Modelo = TZURoPosPrinterModelo::ppTexto;
    QString Porta;
    int ColunasFonteNormal = 0;
    int EspacoEntreLinhas = 20;
    int LinhasBuffer = 0;
    int LinhasEntreCupons = 7;
    int TimeOutSegundos = 10; // the port's time-out, in seconds
    bool ControlePorta = true;
    bool CortaPapel = true;
    bool IgnorarTags = false;
    bool TraduzirTags = true;
    // Paper out, cover open, printer off or in error stop a fiscal receipt.
    bool VerificarImpressora = true;
};

// ConfigurarSAT.
struct TAjustesSAT {
    // Only a fiscal terminal in SAT mode configures its SAT.
    bool Configurar = false;
    int TamanhoIdentacao = 3;
    bool RetirarAcentos = true;
    int ide_numeroCaixa = 0;
    QString ide_CNPJ;
    QString emit_CNPJ;
    QString emit_IE;
    QString emit_IM;
    std::optional<TZURoSATModelo> Modelo;
    std::optional<TfisTipoAmbiente> ide_tpAmb;
    // The report-form extrato instead of the ESC/POS one (TIPO_IMPRESSAO not "PDV").
    bool ExtratoFortes = false;
    bool ImprimeQRCode = true;  // ESC/POS extrato
    QString ImpressoraFortes;   // report form: the printer port text
    bool MostraPreview = false; // report form: when that text is empty
    QString NomeDLL;
    // Left unchanged (std::nullopt) for a value outside the table.
    std::optional<TfisRegTrib> emit_cRegTrib;
    std::optional<TfisRegTribISSQN> emit_cRegTribISSQN;
    std::optional<TfisindRatISSQN> emit_indRatISSQN;
    bool EhUTF8 = true;
    int PaginaDeCodigo = 65001;
    double infCFe_versaoDadosEnt = 0.07;
    bool SalvarCFe = true;
    bool SalvarCFeCanc = true;
    bool SalvarEnvio = true;
    bool SepararPorCNPJ = false;
    bool SepararPorDia = false;
    bool SepararPorMes = true;
    bool SepararPorAno = true;
    bool SepararPorModelo = false;
    // Windows forms, mapped onto this machine when applied.
    QString PastaCFeVenda = QStringLiteral("C:\\LOJAMESTRE\\SAT\\Venda");
    QString PastaCFeCancelamento = QStringLiteral("C:\\LOJAMESTRE\\SAT\\Cancelamento");
    QString PastaEnvio = QStringLiteral("C:\\LOJAMESTRE\\SAT\\Envio");
    QString PathPDF = QStringLiteral("C:\\LOJAMESTRE\\SAT\\PDF");
    // The MF-e model runs ConfigurarIntegrador before the model is set.
    bool ConfigurarIntegradorAntes = false;
    // What stops the set-up of a fiscal SAT terminal; empty when nothing does.
    QString Erro;
};

// ConfigurarIntegrador.
struct TAjustesIntegrador {
    // A fiscal terminal in the state "CE" links the integrator to the NF-e and SAT components.
    bool Vincular = false;
    QString PastaInput = QStringLiteral("C:\\Integrador\\Input");
    QString PastaOutput = QStringLiteral("C:\\Integrador\\Output");
    int Timeout = 30; // seconds
};

// verificastatusfiscal: the colours of "CTRL + X   ->  Contingencia" (Label1)
// and "CTRL + N   ->  Normal" (Label2).
struct TCoresEmissao {
    QColor Contingencia;
    QColor Normal;
};

struct TAjustesFiscais {
    TAjustesProjeto Projeto;
    TAjustesNFe NFe;
    TAjustesImpressora Impressora;
    TAjustesSAT SAT;
    TAjustesIntegrador Integrador;
    // Nothing for a NFE_FORMAEMISSAO other than 1 or 2.
    std::optional<TCoresEmissao> Cores;
};

// The settings of every component for this configuration.
TAjustesFiscais AjustesFiscais(const TRConfiguracao& configuracao, const TLinhaConfiguracaoFiscal& linha,
                               const TEstadoFiscal& estado);

// The settings as text, one "Componente.Propriedade = valor" a line, secrets masked.
QString DescreverAjustes(const TAjustesFiscais& ajustes);
