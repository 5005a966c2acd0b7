/*
 * Checks, splits and builds cheque bands. Both MontaCMC7 forms only assemble text and pass it to
 * SetCMC7, so a built band meets the same tests as one that was read: length, characters by
 * position, then the three block digits. Only after these are the fields cut out at fixed offsets
 * and C1 to C3 computed from them.
 */
#include "ZURoCMC7.h"

#include <cstdio>

#include "ZURoCalcDigito.h"
#include "ZURoException.h"
#include "ZURoText.h"

namespace
{

// "9" marks a digit position; elsewhere the two strings give the two delimiters accepted there.
// Each position is tested by itself, so a band may mix both styles.
const std::string Modelo1 = "<99999999<9999999999>999999999999:";
const std::string Modelo2 = "=99999999=9999999999^999999999999/";

[[noreturn]] void Erro(const std::string& mensagem)
{
    throw EZURoException(LiteralAsNative(mensagem));
}

// Modulo 10 over the text from its first character, weights w1 and w2
// alternating; a character that is not a digit is skipped but keeps its place.
int DigitoBloco(const std::string& texto, int w1, int w2)
{
    int soma = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] < '0' || texto[i] > '9')
            continue;
        const int produto = (texto[i] - '0') * (i % 2 == 0 ? w1 : w2);
        soma += produto > 9 ? produto / 10 + produto % 10 : produto;
    }
    // For "0180000155" with weights 1 and 2 the products 2, 8, 2, 5 and 10 (counted as 1+0) add up
    // to 18, giving 2. The outer % 10 turns the 10 of an exact multiple into 0.
    return (10 - soma % 10) % 10;
}

int DigitoCheque(const std::string& texto, std::size_t tamanho, const char* nome)
{
    if (texto.size() != tamanho)
        Erro(std::string("Parâmetros inválidos para o cálculo do ") + nome + ".");
    return std::stoi(Modulo11CheckDigit(texto, 2, 9));
}

// Leading digits of the 10-digit account field that belong to the bank's own
// use rather than to the account.
int DigitosAntesDaConta(int banco)
{
    // The result is at most 4, so between 6 and 10 digits of the field remain for the account.
    switch (banco) {
    case 1:
    case 33:
    case 479:
        return 2;
    case 41:
    case 104:
        return 0;
    case 341:
    case 399:
        return 4;
    case 389:
        return 1;
    default:
        return 3;
    }
}

// The trimmed value right-aligned with "0" in width; a longer value would be
// cut into a different number, so it is refused.
std::string Campo(const std::string& valor, int largura, const std::string& nome)
{
    const std::string limpo = TrimText(valor);
    if (TextLength(limpo) > largura) {
        char mensagem[128];
        std::snprintf(mensagem, sizeof mensagem, "Campo %s deve ter no máximo %d dígitos", nome.c_str(),
                      largura);
        Erro(mensagem);
    }
    return ZeroPadLeft(limpo, largura);
}

} // namespace

void TZURoCMC7::Limpar()
{
    FCMC7.clear();
    FCMC7Bloco1.clear();
    FCMC7Bloco2.clear();
    FCMC7Bloco3.clear();
    FBanco.clear();
    FAgencia.clear();
    FComp.clear();
    FNumero.clear();
    FConta.clear();
    FDvCCT = FTipificacao = FDvBcoAg = FDvCMC7 = ' ';
    FC1 = FC2 = FC3 = 0;
}

void TZURoCMC7::SetCMC7(const std::string& value)
{
    // Clearing comes first, so a band refused further down leaves the object empty and not with
    // the fields of the previous cheque.
    Limpar();
    const std::string banda = TrimText(value);
    if (banda.empty())
        return;
    if (TextLength(banda) != 34)
        Erro("Banda CMC7 deve ter 34 caracteres");

    // Characters are counted, not bytes: a character outside ASCII takes one
    // position and fits no template.
    int posicao = 0;
    for (std::size_t i = 0; i < banda.size(); ++i) {
        const auto c = static_cast<unsigned char>(banda[i]);
        // UTF-8 continuation bytes take no position of their own; posicao advances once per
        // character, and after the increment it is the 1-based position shown in messages.
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t p = static_cast<std::size_t>(posicao++);
        char texto[96];
        if (Modelo1[p] == '9') {
            if (c < '0' || c > '9') {
                std::snprintf(texto, sizeof texto, "Caracter da posição %d da Banda deve ser numérico",
                              posicao);
                Erro(texto);
            }
        } else if (c != static_cast<unsigned char>(Modelo1[p]) &&
                   c != static_cast<unsigned char>(Modelo2[p])) {
            std::snprintf(texto, sizeof texto, "Caracter da posição %d da Banda deve ser %c ou %c", posicao,
                          Modelo1[p], Modelo2[p]);
            Erro(texto);
        }
    }

    // The digits are crossed between blocks: the one closing block 1 covers block 2, the one
    // opening block 3 covers bank and agency, and the last covers the account. The size test must
    // stay first, because the substr calls and indexes rely on 30 digits.
    const std::string d = KeepDigits(banda); // d1..d30 are d[0]..d[29]
    if (d.size() != 30 || DigitoBloco(d.substr(8, 10), 1, 2) != d[7] - '0' ||
        DigitoBloco(d.substr(0, 7), 2, 1) != d[18] - '0' ||
        DigitoBloco(d.substr(19, 10), 1, 2) != d[29] - '0')
        Erro("CMC7 Inválido");

    try {
        FCMC7Bloco1 = banda.substr(1, 8);
        FCMC7Bloco2 = banda.substr(10, 10);
        FCMC7Bloco3 = banda.substr(21, 12);
        FBanco = banda.substr(1, 3);
        FAgencia = banda.substr(4, 4);
        FDvCCT = banda[8];
        FComp = banda.substr(10, 3);
        FNumero = banda.substr(13, 6);
        FTipificacao = banda[19];
        FDvBcoAg = banda[21];
        const int antes = DigitosAntesDaConta(std::stoi(FBanco));
        // For bank 341 four digits are skipped, so the account starts at offset 26 and has 6
        // digits: "0012345678" gives "345678".
        FConta = banda.substr(static_cast<std::size_t>(22 + antes), static_cast<std::size_t>(10 - antes));
        FDvCMC7 = banda[32];
        // Clearing 018, bank 341 and agency 1234 give "0183411234", whose weighted sum 162 leaves
        // 8 modulo 11, so C1 is 3.
        FC1 = DigitoCheque(FComp + FBanco + FAgencia, 10, "C1");
        // The account lost its leading digits above, and DigitoCheque insists on 10, so zeros take
        // their place.
        FC2 = DigitoCheque(FillLeftToWidth(FConta, 10, U'0'), 10, "C2");
        FC3 = DigitoCheque(FillLeftToWidth(FNumero, 6, U'0'), 6, "C3");
        FCMC7 = banda;
    } catch (const std::exception&) {
        // A failure while splitting is not passed on; the caller sees it as an empty CMC7().
        Limpar();
    }
}

void TZURoCMC7::MontaCMC7(const std::string& pBanco, const std::string& pAgencia, const std::string& pConta,
                          const std::string& pNrCheque, const std::string& pCamaraCompesacao,
                          const std::string& pTipificacao)
{
    // Fields refused here or by the type check raise before SetCMC7 runs, so the band held until
    // then stays in place.
    const std::string banco = Campo(pBanco, 3, "Banco");
    const std::string agencia = Campo(pAgencia, 4, "Agência");
    const std::string conta = Campo(pConta, 10, "Conta");
    const std::string numero = Campo(pNrCheque, 6, "Número do Cheque");
    const std::string camara = Campo(pCamaraCompesacao, 3, "Câmara de Compensação");

    const std::string tipo = TrimText(pTipificacao);
    // The limit of nine digits keeps std::stoi within int; other text becomes -1 and fails the
    // range test below.
    const int tipoNumero = IsAllDigits(tipo) && tipo.size() <= 9 ? std::stoi(tipo) : -1;
    if (tipoNumero < 5 || tipoNumero > 9)
        Erro("Campo Tipificação deve estar na faixa 5..9");

    const int d1 = DigitoBloco(camara + numero + pTipificacao, 1, 2);
    const int d2 = DigitoBloco(banco + agencia, 2, 1);
    const int d3 = DigitoBloco(conta, 1, 2);
    SetCMC7("<" + banco + agencia + std::to_string(d1) + "<" + camara + numero + pTipificacao + ">" +
            std::to_string(d2) + conta + std::to_string(d3) + ":");
}

void TZURoCMC7::MontaCMC7(const std::string& Bloco1, const std::string& Bloco2, const std::string& Bloco3)
{
    // The blocks already contain their check digits, so none is computed here; SetCMC7 verifies
    // them.
    SetCMC7("<" + Campo(Bloco1, 8, "Bloco 1") + "<" + Campo(Bloco2, 10, "Bloco 2") + ">" +
            Campo(Bloco3, 12, "Bloco 3") + ":");
}
