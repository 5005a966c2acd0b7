/*
 * Supplies the field positions for printing a cheque, looked up by bank number. The layouts come
 * from an INI file or, failing that, from an embedded text in the same format; both are turned
 * into lines and go through one parser. Loading is put off until the first lookup, and a change of
 * file name makes the next lookup load again. Lookups return pointers into the loaded list, so a
 * pointer must not be kept across a reload or a clear.
 */
#include "ZURoPosCheque.h"

#include <filesystem>
#include <sstream>

#include "IniFile.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"

namespace
{

// Must remain valid INI text, since Load splits it into lines and parses it like a file. Section
// names are read as numbers, so [001] serves bank 1.
const char* const kChequeEmbutido =
    R"(; Positions of the fields of a cheque, one section per bank (the bank number).
; [Cheque]
;   Dimensao    = width,height of the cheque
;   BancoPadrao = the bank whose positions serve a bank without a section
; [NNN]
;   Nome        = the bank's name
;   Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento = X,Y of
;   each field, counted from the cheque's right and bottom edges
[Cheque]
Dimensao=154,93
BancoPadrao=341

[001]
Nome=BANCO DO BRASIL
Dimensao=165,93
Valor=43,63
Extenso=145,60
Favorecido=165,45
Cidade=100,38
Dia=70,38
Mes=55,38
Ano=17,38
Complemento=165,10

[033]
Nome=SANTANDER
Dimensao=165,93
Valor=50,65
Extenso=145,58
Favorecido=165,47
Cidade=95,40
Dia=60,40
Mes=45,40
Ano=14,40
Complemento=165,12

[104]
Nome=CAIXA
Dimensao=165,93
Valor=45,68
Extenso=148,60
Favorecido=165,48
Cidade=103,38
Dia=67,38
Mes=53,38
Ano=14,38
Complemento=165,12

[237]
Nome=BRADESCO
Dimensao=165,93
Valor=46,67
Extenso=150,58
Favorecido=165,45
Cidade=105,38
Dia=67,38
Mes=55,38
Ano=17,38
Complemento=165,14

[341]
Nome=ITAU UNIBANCO
Dimensao=165,93
Valor=45,67
Extenso=150,60
Favorecido=165,47
Cidade=95,40
Dia=60,40
Mes=50,40
Ano=18,40
Complemento=165,10

[389]
Nome=MERCANTIL
Dimensao=165,93
Valor=45,65
Extenso=150,60
Favorecido=165,45
Cidade=113,38
Dia=56,38
Mes=45,38
Ano=13,38
Complemento=165,12

[399]
Nome=HSBC
Dimensao=165,93
Valor=45,68
Extenso=145,60
Favorecido=165,47
Cidade=90,40
Dia=60,40
Mes=50,40
Ano=17,40
Complemento=165,10

[748]
Nome=SICREDI
Dimensao=165,93
Valor=45,67
Extenso=155,60
Favorecido=165,48
Cidade=100,41
Dia=70,41
Mes=57,41
Ano=20,41
Complemento=165,13

[756]
Nome=SICOOB
Dimensao=165,93
Valor=43,65
Extenso=145,60
Favorecido=165,50
Cidade=105,42
Dia=67,42
Mes=55,42
Ano=23,42
Complemento=165,15
)";

// Anything that is not a plain whole number yields 0 instead of an exception: empty text, "12.5"
// or a lone sign. The limit of nine characters keeps the value within an int, so std::stoi cannot
// overflow.
int Numero(const std::string& s)
{
    const std::string t = TrimText(s);
    if (t.empty() || t.size() > 9)
        return 0;
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size() || t.find_first_not_of("0123456789", i) != std::string::npos)
        return 0;
    return std::stoi(t);
}

// "43,63" gives X = 43 and Y = 63. Without a comma the value is X and Y is 0; a missing key gives
// 0,0.
TZURoPonto2D LerPonto(const platform::TMemIniFile& ini, const std::string& secao, const std::string& chave)
{
    const std::string v = ini.ReadString(secao, chave, "");
    const size_t virgula = v.find(',');
    if (virgula == std::string::npos)
        return {Numero(v), 0};
    return {Numero(v.substr(0, virgula)), Numero(v.substr(virgula + 1))};
}

} // namespace

// Nothing is read or checked here; a given name that does not exist leads Load to the embedded
// text.
TZURoPosCheques::TZURoPosCheques(const std::string& AFileName, const std::string& AResourceName)
    : FFileName(AFileName.empty() ? ApplicationFolder() + "ZURoPosCheque.ini" : AFileName),
      FResourceName(AResourceName.empty() ? "ZURoPosCheque" : AResourceName)
{
}

const char* TZURoPosCheques::TextoEmbutido()
{
    return kChequeEmbutido;
}

void TZURoPosCheques::Clear()
{
    FItens.clear();
    FDimensao = {154, 93};
    FBancoPadrao = 0;
}

void TZURoPosCheques::SetFileName(const std::string& AFileName)
{
    // Setting the same name again neither checks the file nor triggers a reload.
    if (AFileName == FFileName)
        return;
    // The check precedes the assignment, so a refused name leaves the object as it was. An empty
    // name is accepted and selects the embedded text.
    if (!AFileName.empty() && !std::filesystem::exists(AFileName))
        throw EZURoException("Arquivo: " + AFileName + " não encontrado");
    FFileName = AFileName;
    FLoaded = false;
}

void TZURoPosCheques::Load()
{
    // Carregar appends to FItens, so without this a second load would duplicate the banks.
    Clear();
    std::vector<std::string> linhas;
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as no file rather than
    // throwing. A directory also falls through to the embedded text.
    if (!FFileName.empty() && std::filesystem::is_regular_file(FFileName, ec)) {
        platform::TMemIniFile arquivo(FFileName);
        linhas = arquivo.GetStrings();
    } else {
        std::istringstream in(kChequeEmbutido);
        std::string l;
        while (std::getline(in, l))
            linhas.push_back(l);
    }
    Carregar(linhas);
    FLoaded = true;
}

void TZURoPosCheques::Carregar(const std::vector<std::string>& linhas)
{
    platform::TMemIniFile ini;
    ini.SetStrings(linhas);
    FDimensao = LerPonto(ini, "Cheque", "Dimensao");
    FBancoPadrao = ini.ReadInteger("Cheque", "BancoPadrao", 0);
    for (const std::string& secao : ini.ReadSections()) {
        // Sections whose name is not a positive number are skipped, which is also how [Cheque]
        // itself stays out of the bank list.
        const int banco = Numero(secao);
        if (banco <= 0)
            continue;
        TZURoPosCheque c;
        c.FCodBanco = banco;
        c.FNome = ini.ReadString(secao, "Nome", "");
        c.FValor = LerPonto(ini, secao, "Valor");
        c.FExtenso = LerPonto(ini, secao, "Extenso");
        c.FFavorecido = LerPonto(ini, secao, "Favorecido");
        c.FCidade = LerPonto(ini, secao, "Cidade");
        c.FDia = LerPonto(ini, secao, "Dia");
        c.FMes = LerPonto(ini, secao, "Mes");
        c.FAno = LerPonto(ini, secao, "Ano");
        c.FComplemento = LerPonto(ini, secao, "Complemento");
        FItens.push_back(c);
    }
    bool temPadrao = false;
    for (const TZURoPosCheque& c : FItens)
        temPadrao = temPadrao || c.FCodBanco == FBancoPadrao;
    // If the default names no loaded bank, the first one read takes its place, so the fallback in
    // FindPosCheque has a match. A file with just [033] and [104] and BancoPadrao=341 ends up with
    // 33.
    if (!temPadrao && !FItens.empty())
        FBancoPadrao = FItens.front().FCodBanco;
    // A source without a single bank section still yields one layout. Its code stays 0 and
    // FBancoPadrao is set to 0 to match, so a lookup with the fallback finds it.
    if (FItens.empty()) {
        TZURoPosCheque c;
        c.FNome = "PADRAO";
        c.FValor = {43, 63};
        c.FExtenso = {145, 60};
        c.FFavorecido = {165, 45};
        c.FCidade = {100, 38};
        c.FDia = {70, 38};
        c.FMes = {55, 38};
        c.FAno = {17, 38};
        c.FComplemento = {165, 10};
        FItens.insert(FItens.begin(), c);
        FBancoPadrao = 0;
    }
}

TZURoPosCheque* TZURoPosCheques::FindPosCheque(int ACodBanco, bool UsaPadraoSeNaoAchar)
{
    if (!FLoaded)
        Load();
    // Returns the address of the list's own element, so changes made through the pointer alter the
    // stored layout.
    for (TZURoPosCheque& c : FItens)
        if (c.FCodBanco == ACodBanco)
            return &c;
    // With the embedded text, bank 999 has no section and gets the layout of 341.
    if (UsaPadraoSeNaoAchar)
        for (TZURoPosCheque& c : FItens)
            if (c.FCodBanco == FBancoPadrao)
                return &c;
    return nullptr;
}
