#pragma once
// The receipt printer: it owns a device port, one printer dialect chosen by
// Modelo, the tag processor with the whole tag vocabulary and a line buffer.
// Callers hand it tagged text (UTF-8); it converts the text to the printer's
// code page, translates the tags into the dialect's commands and writes the
// bytes to the port, opening and closing the port itself when ControlePorta
// is set. It also sends single commands, reads status and identification.
//
// Errors are EPosPrinterException (or the device port's own). Not
// thread-safe: one owner on one thread.

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "Money.h"
#include "ZURoDates.h"
#include "ZURoDevice.h"
#include "ZURoPosCheque.h"
#include "ZURoPosPrinterClass.h"
#include "ZURoPosPrinterHook.h"
#include "ZURoPosPrinterTypes.h"
#include "ZURoTagProcessor.h"

using TZURoGravarLogPosPrinter = std::function<void(const std::string& linha, bool& tratado)>;
// What the wait for a cheque reports to OnAguardarCheque.
enum class TZURoPosOperacaoCheque { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };
using TZURoAguardarCheque =
    std::function<void(TZURoPosPrinterStatus AStatus, TZURoPosOperacaoCheque Operacao, bool& CancelarEspera)>;
using TZURoEnviarStringDevice = std::function<void(const Bytes& dados, bool& tratado)>;

// The lines waiting to be printed; every change lets the printer check
// LinhasBuffer.
class TZURoBufferLinhas
{
  public:
    void Add(const std::string& linha);
    void Clear() { FLinhas.clear(); }
    size_t Count() const { return FLinhas.size(); }
    const std::vector<std::string>& Linhas() const { return FLinhas; }
    std::function<void()> OnChange;

  private:
    std::vector<std::string> FLinhas;
};

class TZURoPosPrinter;

// A component that keeps a link to a printer (a receipt that prints through it): told when the
// printer is destroyed, so that it drops the link.
class IZURoPosPrinterVinculo
{
  public:
    virtual void PosPrinterDestruida(TZURoPosPrinter* APosPrinter) = 0;

  protected:
    ~IZURoPosPrinterVinculo() = default;
};

// A receipt's link to the printer it prints through (not owned): registered
// with the printer, which drops the link when it is destroyed; unregistered when
// the link changes or goes.
class TVinculoPosPrinter final : private IZURoPosPrinterVinculo
{
  public:
    TVinculoPosPrinter() = default;
    ~TVinculoPosPrinter();
    TVinculoPosPrinter(const TVinculoPosPrinter&) = delete;
    TVinculoPosPrinter& operator=(const TVinculoPosPrinter&) = delete;

    TZURoPosPrinter* Get() const { return FPosPrinter; }
    void Set(TZURoPosPrinter* AValue);
    // The printer; raises EZURoException "Componente PosPrinter não associado" without one.
    TZURoPosPrinter& Exigir() const;

  private:
    void PosPrinterDestruida(TZURoPosPrinter* APosPrinter) override;

    TZURoPosPrinter* FPosPrinter = nullptr;
};

class TZURoPosPrinter
{
  public:
    TZURoPosPrinter();
    ~TZURoPosPrinter();
    TZURoPosPrinter(const TZURoPosPrinter&) = delete;
    TZURoPosPrinter& operator=(const TZURoPosPrinter&) = delete;

    TZURoPosPrinterModelo Modelo() const { return FModelo; }
    void SetModelo(TZURoPosPrinterModelo valor);
    TZURoPosPrinterClass* ModeloExterno() const { return FModeloExterno; }
    void SetModeloExterno(TZURoPosPrinterClass* valor);
    TZURoPosPrinterClass& PosPrinterClass() { return *FPosPrinterClass; }
    std::string Porta() const { return FDevice->Porta(); }
    void SetPorta(const std::string& valor) { FDevice->SetPorta(valor); }
    TZURoDevice& Device() { return *FDevice; }
    TZURoPosPaginaCodigo PaginaDeCodigo() const { return FPaginaDeCodigo; }
    void SetPaginaDeCodigo(TZURoPosPaginaCodigo v) { FPaginaDeCodigo = v; }
    int ColunasFonteNormal() const { return FColunasFonteNormal; }
    void SetColunasFonteNormal(int v) { FColunasFonteNormal = v; }
    std::uint8_t EspacoEntreLinhas() const { return FEspacoEntreLinhas; }
    void SetEspacoEntreLinhas(std::uint8_t v) { FEspacoEntreLinhas = v; }
    TZURoECFConfigBarras& ConfigBarras() { return FConfigBarras; }
    TZURoConfigQRCode& ConfigQRCode() { return FConfigQRCode; }
    TZURoConfigLogo& ConfigLogo() { return FConfigLogo; }
    TZURoConfigGaveta& ConfigGaveta() { return FConfigGaveta; }
    TZURoConfigModoPagina& ConfigModoPagina() { return FConfigModoPagina; }
    int LinhasEntreCupons() const { return FLinhasEntreCupons; }
    void SetLinhasEntreCupons(int v) { FLinhasEntreCupons = v; }
    bool CortaPapel() const { return FCortaPapel; }
    void SetCortaPapel(bool v) { FCortaPapel = v; }
    TZURoPosTipoCorte TipoCorte() const { return FTipoCorte; }
    void SetTipoCorte(TZURoPosTipoCorte v) { FTipoCorte = v; }
    bool TraduzirTags() const { return FTagProcessor.TraduzirTags(); }
    void SetTraduzirTags(bool v) { FTagProcessor.SetTraduzirTags(v); }
    bool IgnorarTags() const { return FTagProcessor.IgnorarTags(); }
    void SetIgnorarTags(bool v) { FTagProcessor.SetIgnorarTags(v); }
    int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int v) { FLinhasBuffer = v; }
    bool ControlePorta() const { return FControlePorta; }
    void SetControlePorta(bool v) { FControlePorta = v; }
    bool VerificarImpressora() const { return FVerificarImpressora; }
    void SetVerificarImpressora(bool v) { FVerificarImpressora = v; }
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(const std::string& v) { FArqLOG = v; }
    TZURoGravarLogPosPrinter OnGravarLog;
    TZURoEnviarStringDevice OnEnviarStringDevice;
    // Called about every 50 ms while a cheque is awaited; setting
    // CancelarEspera (or calling EjetarCheque) ends the wait.
    TZURoAguardarCheque OnAguardarCheque;
    // The pause after a cut or a drawer pulse (500 ms); tests may replace it.
    std::function<void(int milissegundos)> Pausa;

    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool v);
    TZURoBufferLinhas& Buffer() { return FBuffer; }
    int Colunas() const;
    int ColunasFonteCondensada() const;
    int ColunasFonteExpandida() const;
    TZURoPosFonte FonteStatus() const { return FFonteStatus; }
    TZURoPosTipoAlinhamento Alinhamento() const { return FAlinhamento; }
    bool ModoPagina() const { return FModoPagina; }
    bool Inicializada() const { return FInicializada; }
    std::vector<std::string>& TagsNaoSuportadas() { return FPosPrinterClass->TagsNaoSuportadas(); }
    TZURoTagProcessor& TagProcessor() { return FTagProcessor; }
    TZURoPosPrinterHook* Hook() const { return FHook.get(); }
    int TemGuilhotina();
    int TemCheque();
    int TemAutenticacao();
    int TemMICR();

    void Ativar();
    void Desativar();
    void Imprimir(const std::string& AString = "", bool PulaLinha = false, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);
    void ImprimirLinha(const std::string& AString);
    void ImprimirCmd(const Bytes& AString);
    void PularLinhas(int NumLinhas = 0);
    void CortarPapel(bool Parcial = false);
    void AbrirGaveta(int NumGaveta = 1);
    void Zerar();
    void Inicializar();
    void Reset();
    void ImprimirImagemStream(std::istream& ABMPStream);
    void ImprimirImagemArquivo(const std::string& ArquivoBMP);
    void ImprimirImagemRasterStr(const Bytes& ARasterStr, int AWidth, int AHeight);
    void ImprimirLogo(int AKC1 = -1, int AKC2 = -1, int AFatorX = -1, int AFatorY = -1);
    void GravarLogoStream(std::istream& ABMPStream, int AKC1 = -1, int AKC2 = -1);
    void GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1 = -1, int AKC2 = -1);
    void ApagarLogo(int AKC1 = -1, int AKC2 = -1);
    int CalcularAlturaTexto(int ALinhas) const;
    int CalcularLinhasAltura(int AAltura) const;
    int CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData) const;
    std::string ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                           TZURoPosDirecao ADirecao);
    void RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda = true) const;
    void ImprimirTags();

    // Cheques, on printers with a slip station. The amount goes in figures and
    // in words; with LerCMC7 the cheque's MICR line is read first and its bank
    // wins. SegundosEspera above 0 bounds the wait for the cheque.
    TZURoPosCheques& PosCheques() { return FPosCheques; }
    void ImprimirCheque(int CodBanco, Money AValor, TDateTime ADataEmissao, const std::string& AFavorecido,
                        const std::string& ACidade, const std::string& AComplemento, bool LerCMC7 = false,
                        int SegundosEspera = 0);
    void ImprimirTextoCheque(int X, int Y, const std::string& AString, bool AguardaCheque = false,
                             int SegundosEspera = 0);
    void EjetarCheque();
    void LerCMC7(bool AguardaCheque = false, int SegundosEspera = 0);
    // The MICR line last read.
    Bytes LeituraCheque();

    bool PodeLerDaPorta() const;
    Bytes TxRx(const Bytes& ACmd, std::uint8_t BytesToRead = 1, int ATimeOut = 500,
               bool WaitForTerminator = false);
    TZURoPosPrinterStatus LerStatusImpressora(int Tentativas = 1);
    std::string LerInfoImpressora();

    void GravarLog(const std::string& AString, bool Traduz = false, bool AdicionaTempo = true);

    // Components told by the destructor that the printer goes (each registered once).
    void FreeNotification(IZURoPosPrinterVinculo* AVinculo);
    void RemoveFreeNotification(IZURoPosPrinterVinculo* AVinculo);

  private:
    void RegistrarTags();
    void TraduzirTagHandler(const std::string& ATag, Bytes& TagTraduzida);
    void TraduzirTagBlocoHandler(const std::string& ATag, const Bytes& ConteudoBloco, Bytes& BlocoTraduzido);
    Bytes TraducaoGenerica(const std::string& tag);
    Bytes TraducaoGenericaBloco(const std::string& tag, const Bytes& conteudo);
    void AtualizarEstado(const std::string& tag);
    void EnviarStringDevice(const Bytes& dados);
    void ConfigurarHook();
    Bytes CodificarPaginaDeCodigo(const std::string& texto) const;
    void LerCapacidades();
    void AbrirDispositivoSeFechado();
    bool EhNaoSuportada(const std::string& tag) const;
    bool AguardarCheque(TZURoPosOperacaoCheque operacao, int SegundosEspera);
    Bytes ComandoPaginaCheque();
    Bytes ComandoCampoCheque(TZURoPonto2D ponto, TZURoPonto2D dimensao, const std::string& texto);

    std::unique_ptr<TZURoDevice> FDevice;
    std::unique_ptr<TZURoPosPrinterHook> FHook;
    std::unique_ptr<TZURoPosPrinterClass> FDialetoProprio;
    TZURoPosPrinterClass* FPosPrinterClass = nullptr;
    TZURoPosPrinterClass* FModeloExterno = nullptr;
    TZURoPosPrinterModelo FModelo = TZURoPosPrinterModelo::ppTexto;
    TZURoPosTipoAlinhamento FAlinhamento = TZURoPosTipoAlinhamento::alEsquerda;
    TZURoPosFonte FFonteStatus{TZURoPosTipoFonte::ftNormal};
    bool FInicializada = false;
    bool FModoPagina = false;
    bool FAtivo = false;
    TZURoConfigQRCode FConfigQRCode;
    TZURoConfigLogo FConfigLogo;
    TZURoConfigGaveta FConfigGaveta;
    TZURoConfigModoPagina FConfigModoPagina;
    TZURoECFConfigBarras FConfigBarras;
    int FTemGuilhotina = -2, FTemCheque = -2, FTemAutenticacao = -2, FTemMICR = -2;
    TZURoTagProcessor FTagProcessor;
    TZURoBufferLinhas FBuffer;
    TZURoPosPaginaCodigo FPaginaDeCodigo = TZURoPosPaginaCodigo::pc850;
    int FColunasFonteNormal = 48;
    std::uint8_t FEspacoEntreLinhas = 0;
    int FLinhasEntreCupons = 0;
    bool FCortaPapel = true;
    TZURoPosTipoCorte FTipoCorte = TZURoPosTipoCorte::ctTotal;
    int FLinhasBuffer = 0;
    bool FControlePorta = false;
    bool FVerificarImpressora = false;
    std::string FArqLOG;
    bool FEsvaziandoBuffer = false;
    TZURoPosCheques FPosCheques;
    bool FCancelarEsperaCheque = false;
    std::vector<IZURoPosPrinterVinculo*> FVinculos;
};

// Creates the dialect object of a model (not ppExterno); null for a model
// whose dialect this build does not have.
std::unique_ptr<TZURoPosPrinterClass> CriarDialeto(TZURoPosPrinterModelo modelo, TZURoPosPrinter* printer);
