#pragma once
// The card-payment validator's ("VFP-e") messages that go through the MF-e
// integrator: four requests, each written as a method call of component
// "VFP-e", and their four replies, read from the integrator's answer.
//
//   TEnviarPagamento          -> TRespostaPagamento                 "EnviarPagamento"
//   TStatusPagamento          -> TRespostaStatusPagamento           "EnviarStatusPagamento"
//   TVerificarStatusValidador -> TRespostaVerificarStatusValidador  "VerificarStatusValidador"
//   TRespostaFiscal           -> TRetornoRespostaFiscal             "RespostaFiscal"
//
// A request's XML is: Integrador/Identificador/Valor, Componente "VFP-e",
// Metodo, a Construtor holding "chaveAcessoValidador", then the Parametros of
// the message in a fixed order. Numbers are written the same whatever the
// machine's locale.
//
// Also here: the method-call writers (TMetodo, TParametro, TConstrutor) the
// integrator builds its own calls with, and the flat reader of a payment
// request (TEnviarPagamentoR).

#include <string>

#include "ZURoIntegradorResposta.h"
#include "fisConversao.h"
#include "fisValor.h"

class TGerador;

// "Integrador" > "Identificador" > "Valor", "Componente Nome=", "Metodo Nome=",
// and "Parametros" when AdicionarParametros is set.
class TMetodo
{
  public:
    explicit TMetodo(TGerador& gerador) : FGerador(gerador) {}
    bool AdicionarParametros = true;
    void GerarMetodo(int valor, const std::string& componente, const std::string& metodo);
    void FinalizarMetodo();

  private:
    TGerador& FGerador;
};

// One "Parametro" with its "Nome" and "Valor". A text value holding a CDATA
// section is written untouched; other texts are cleaned and escaped unless
// escape is false.
class TParametro
{
  public:
    explicit TParametro(TGerador& gerador) : FGerador(gerador) {}
    void GerarParametro(const std::string& nome, const TfisValor& valor, TfisTipoCampo tipo,
                        bool escape = true);

  private:
    TGerador& FGerador;
};

// "Construtor" > "Parametros" > "Parametro" > "Nome", "Valor".
class TConstrutor
{
  public:
    explicit TConstrutor(TGerador& gerador) : FGerador(gerador) {}
    void GerarConstructor(const std::string& nome, const std::string& valor);

  private:
    TGerador& FGerador;
};

// The validator key for which the total of a payment request is written as
// text with a decimal comma in its shortest form (10.5 -> "10,5").
inline constexpr const char* ChaveAcessoValidadorRetida = "7A41B06E-9D5F-4E72-B8E4-06A9C1F47B2E";

// --- Requests ---------------------------------------------------------------

class TEnviarPagamento
{
  public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string ChaveRequisicao;
    std::string Estabelecimento;
    std::string SerialPOS;
    std::string CNPJ;
    double IcmsBase = 0;
    double ValorTotalVenda = 0;
    bool HabilitarMultiplosPagamentos = false;
    bool HabilitarControleAntiFraude = false;
    std::string CodigoMoeda;
    bool EmitirCupomNFCE = false;
    std::string OrigemPagamento;

    // Clears the identification and amounts; the flags, CodigoMoeda and
    // OrigemPagamento keep their values.
    void Clear();
    std::string AsXMLString() const;
    // Reads the flat form of a payment request (TEnviarPagamentoR).
    void SetAsXMLString(const std::string& xml);
};

class TStatusPagamento
{
  public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo;
    int UltimosQuatroDigitos = 0;

    void Clear() { *this = TStatusPagamento{}; }
    std::string AsXMLString() const;
};

class TVerificarStatusValidador
{
  public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string CNPJ;

    void Clear() { *this = TVerificarStatusValidador{}; }
    std::string AsXMLString() const;
};

class TRespostaFiscal
{
  public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string ChaveAcesso;
    std::string Nsu;
    std::string NumerodeAprovacao;
    std::string Bandeira;
    std::string Adquirente;
    std::string CNPJ;
    std::string ImpressaoFiscal;
    std::string NumeroDocumento;

    void Clear() { *this = TRespostaFiscal{}; }
    std::string AsXMLString() const;
};

// Reads the flat form of a payment request into the request (cleared first):
// identificador, chaveAcessoValidador, chaveRequisicao, Estabelecimento, CNPJ,
// SerialPOS, IcmsBase and ValorTotalVenda.
class TEnviarPagamentoR
{
  public:
    explicit TEnviarPagamentoR(TEnviarPagamento& pagamento) : FPagamento(pagamento) {}
    bool LerXml(const std::string& xml);

  private:
    TEnviarPagamento& FPagamento;
};

// --- Replies ----------------------------------------------------------------
// Assigning XML parses it; absent elements leave fields empty or zero.

class TRespostaPagamento
{
  public:
    int IDPagamento = 0;
    std::string Mensagem;
    std::string StatusPagamento;
    std::string Retorno;
    TIntegradorResposta IntegradorResposta;

    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& xml);
    void Clear();

  private:
    std::string FXML;
};

class TRespostaStatusPagamento
{
  public:
    std::string Retorno;
    TIntegradorResposta IntegradorResposta;

    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& xml);
    void Clear();

  private:
    std::string FXML;
};

class TRespostaVerificarStatusValidador
{
  public:
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    int UltimosQuatroDigitos = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo;
    std::string Retorno;
    TIntegradorResposta IntegradorResposta;

    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& xml);
    void Clear();

  private:
    std::string FXML;
};

class TRetornoRespostaFiscal
{
  public:
    std::string IdRespostaFiscal;
    TIntegradorResposta IntegradorResposta;

    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& xml);
    void Clear();

  private:
    std::string FXML;
};
