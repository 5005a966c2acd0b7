#pragma once
// Amount in words ("valor por extenso"), as printed on cheques, in Brazilian
// Portuguese, Spanish, English or with names chosen by the program.
//
// Example: Idioma idiPortuguesBr, Valor 1234.56 -> Texto "Hum Mil, Duzentos e
// Trinta e Quatro Reais e Cinquenta e Seis Centavos".
//
// The largest amount spelled is 999999999999.99; a larger one raises
// EZURoException("Valor acima do permitido"), a negative one (after rounding)
// EZURoException("Valor negativo não permitido"). Not thread-safe.

#include <array>
#include <memory>
#include <string>

#include "ZURoBase.h"

enum class TZURoExtensoFormato { extPadrao, extDolar, extQuilo };

enum class TZURoExtensoIdioma { idiCustom, idiPortuguesBr, idiEspanhol, idiIngles };

// The words of one language.
class TZURoExtensoIdiomaClass
{
  public:
    virtual ~TZURoExtensoIdiomaClass() = default;

    std::string StrZero;
    std::string StrInteiro;  // one whole unit
    std::string StrInteiros; // several
    std::string StrDecimal;  // one fraction unit
    std::string StrDecimais; // several
    std::string Conjuncao;
    std::string Preposicao;
    bool ZeroAEsquerda = true; // spell StrZero when the whole part is 0

    TZURoExtensoFormato Formato() const { return FFormato; }
    // A different format loads its four names.
    void SetFormato(TZURoExtensoFormato value);

    virtual void Clear();
    virtual std::string TraduzValor(double aValor);

  protected:
    // Called by the derived constructors (the word loaders are virtual).
    void Inicializar();

    virtual void CarregarPalavras() = 0;
    virtual void CarregarMoedaPadrao() = 0;
    virtual void CarregarMoedaDolar() = 0;
    virtual void CarregarUnidadeQuilo() = 0;
    void CarregarFormato();
    void CarregarPalavrasPortugues();

    std::array<std::string, 9> FUnidades;         // 1..9
    std::array<std::string, 10> FDezADezenove;    // 10..19
    std::array<std::string, 8> FDezenas;          // 20..90
    std::array<std::string, 10> FCentenas;        // exactly 100, then 100..900
    std::array<std::string, 3> FMilharesSingular; // billion, million, thousand
    std::array<std::string, 3> FMilharesPlural;

  private:
    std::string GrupoPorExtenso(int grupo) const;
    std::string InteiroPorExtenso(long long inteiro, bool temFracao) const;

    TZURoExtensoFormato FFormato = TZURoExtensoFormato::extPadrao;
};

class TZURoExtensoIdiomaPTBr : public TZURoExtensoIdiomaClass
{
  public:
    TZURoExtensoIdiomaPTBr() { Inicializar(); }
    std::string TraduzValor(double aValor) override;

  protected:
    void CarregarPalavras() override;
    void CarregarMoedaPadrao() override;
    void CarregarMoedaDolar() override;
    void CarregarUnidadeQuilo() override;
};

class TZURoExtensoIdiomaES : public TZURoExtensoIdiomaClass
{
  public:
    TZURoExtensoIdiomaES() { Inicializar(); }

  protected:
    void CarregarPalavras() override;
    void CarregarMoedaPadrao() override;
    void CarregarMoedaDolar() override;
    void CarregarUnidadeQuilo() override;
};

class TZURoExtensoIdiomaEN : public TZURoExtensoIdiomaClass
{
  public:
    TZURoExtensoIdiomaEN() { Inicializar(); }

  protected:
    void CarregarPalavras() override;
    void CarregarMoedaPadrao() override;
    void CarregarMoedaDolar() override;
    void CarregarUnidadeQuilo() override;
};

// Portuguese words with names left to the program: the format loaders do
// nothing.
class TZURoExtensoIdiomaCustom : public TZURoExtensoIdiomaClass
{
  public:
    TZURoExtensoIdiomaCustom() { Inicializar(); }

  protected:
    void CarregarPalavras() override;
    void CarregarMoedaPadrao() override {}
    void CarregarMoedaDolar() override {}
    void CarregarUnidadeQuilo() override {}
};

class TZURoExtenso : public TZURoComponent
{
  public:
    TZURoExtenso();

    double Valor() const { return FValor; }
    // A new amount is spelled into Texto; the same amount does nothing.
    void SetValor(double value);
    const std::string& Texto() const { return FTexto; }

    TZURoExtensoIdioma Idioma() const { return FIdioma; }
    void SetIdioma(TZURoExtensoIdioma value);
    TZURoExtensoFormato Formato() const { return FIdiomaObj->Formato(); }
    void SetFormato(TZURoExtensoFormato value);
    bool ZeroAEsquerda() const { return FIdiomaObj->ZeroAEsquerda; }
    void SetZeroAEsquerda(bool value);

    // Unit names; setting one switches to idiCustom.
    std::string StrMoeda() const;
    void SetStrMoeda(const std::string& value);
    std::string StrMoedas() const;
    void SetStrMoedas(const std::string& value);
    std::string StrCentavo() const;
    void SetStrCentavo(const std::string& value);
    std::string StrCentavos() const;
    void SetStrCentavos(const std::string& value);

    void Clear();
    // The amount spelled in that format (also 0); Texto holds it afterwards.
    std::string ValorToTexto(double aValor, TZURoExtensoFormato aFormato = TZURoExtensoFormato::extPadrao);

  private:
    void NovoIdioma(TZURoExtensoIdioma idioma);
    void SetNome(std::string TZURoExtensoIdiomaClass::*nome, std::string& copia, const std::string& value,
                 bool atalhoEmCustom);

    double FValor = 0;
    std::string FTexto;
    TZURoExtensoIdioma FIdioma = TZURoExtensoIdioma::idiCustom;
    std::unique_ptr<TZURoExtensoIdiomaClass> FIdiomaObj;
    std::string FStrMoeda, FStrMoedas, FStrCentavo, FStrCentavos;
};
