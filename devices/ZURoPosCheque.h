#pragma once
// Where each field of a Brazilian bank cheque goes, per bank: the amount in
// figures and in words, the payee, the city, the day, month and year, and a
// remark. The layouts come from "ZURoPosCheque.ini" beside the program or,
// without it, from the copy built into the program (nine banks, default bank
// 341). Points are in the cheque's own units from its bottom-right corner.

#include <string>
#include <vector>

#include "ZURoPosPrinterClass.h"

class TZURoPosCheque
{
  public:
    TZURoPonto2D FAno, FCidade;
    int FCodBanco = 0;
    TZURoPonto2D FComplemento, FDia, FExtenso, FFavorecido, FMes;
    std::string FNome;
    TZURoPonto2D FValor;

    void Clear() { *this = TZURoPosCheque(); }
};

class TZURoPosCheques
{
  public:
    // Empty names: "ZURoPosCheque.ini" in the program's folder, and the
    // built-in copy "ZURoPosCheque".
    explicit TZURoPosCheques(const std::string& AFileName = {}, const std::string& AResourceName = {});

    // The built-in copy of the file.
    static const char* TextoEmbutido();

    void Load();
    void Clear();
    // The first layout of the bank; without one and with the fallback, the
    // default bank's layout; null when neither exists.
    TZURoPosCheque* FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar = true);

    const std::string& FileName() const { return FFileName; }
    // A non-empty name of a missing file raises "Arquivo: ... não encontrado".
    void SetFileName(const std::string& AFileName);
    const std::string& ResourceName() const { return FResourceName; }
    int BancoPadrao() const { return FBancoPadrao; }
    TZURoPonto2D Dimensao() const { return FDimensao; }
    bool Loaded() const { return FLoaded; }
    size_t Count() const { return FItens.size(); }
    TZURoPosCheque& operator[](size_t i) { return FItens[i]; }

  private:
    void Carregar(const std::vector<std::string>& linhas);

    std::vector<TZURoPosCheque> FItens;
    int FBancoPadrao = 0;
    TZURoPonto2D FDimensao{154, 93};
    std::string FFileName;
    std::string FResourceName;
    bool FLoaded = false;
};
