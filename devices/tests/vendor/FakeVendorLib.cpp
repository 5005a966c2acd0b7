// A printer vendor library for the tests: the C functions the Elgin and Epson
// drivers bind, recording each call. The tests reach the same copy the driver
// loaded (dlopen of the same path) and steer its answers with FakeDefinir.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// These three stores live as long as the loaded library and are shared by all its callers, so a
// test that needs an empty log and default answers calls FakeLimpar first.
std::vector<std::string> g_chamadas;
// Owns the characters FakeChamadas hands out; a pointer from an earlier call must not be used
// after the next one.
std::string g_texto;
std::map<std::string, std::string> g_respostas;
// Only its address matters: PrtPrinterCreatorW gives it out as the handle, and the other Prt
// functions ignore the handle they get.
int g_impressora = 0;

// Returns padrao when nothing was set for the name. A value that was set must be a number, because
// std::stoi throws on other text.
int Resposta(const std::string& chave, int padrao)
{
    const auto it = g_respostas.find(chave);
    return it == g_respostas.end() ? padrao : std::stoi(it->second);
}

std::string Texto(const std::string& chave)
{
    const auto it = g_respostas.find(chave);
    return it == g_respostas.end() ? std::string() : it->second;
}

std::string Estreito(const wchar_t* texto)
{
    std::string r;
    // A null pointer gives empty text. Each wide character is cut to one byte, so only those that
    // fit in a byte are logged intact.
    for (; texto && *texto; ++texto)
        r += static_cast<char>(*texto);
    return r;
}

std::string Hex(const unsigned char* dados, unsigned n)
{
    static const char* const d = "0123456789ABCDEF";
    std::string r;
    for (unsigned i = 0; i < n; ++i) {
        // The space goes before each byte but the first, so 1B 40 is logged as "1B 40".
        r += i ? " " : "";
        r += d[dados[i] >> 4];
        r += d[dados[i] & 15];
    }
    return r;
}

void Copiar(char* destino, const std::string& texto, size_t maximo)
{
    // Writes no terminator, so a caller that reads the buffer as a C string has to clear it first.
    // Text longer than maximo is cut.
    std::memcpy(destino, texto.data(), std::min(texto.size(), maximo));
}

} // namespace

extern "C" {

// One call per line.
const char* FakeChamadas()
{
    g_texto.clear();
    for (const std::string& c : g_chamadas)
        g_texto += c + "\n";
    return g_texto.c_str();
}

void FakeLimpar()
{
    g_chamadas.clear();
    g_respostas.clear();
}

// Result of a function by its name, or the texts "Leitura", "Modelo", "Serie", "Slip".
void FakeDefinir(const char* chave, const char* valor)
{
    g_respostas[chave] = valor;
}

int PrtPrinterCreatorW(void** impressora, const wchar_t* modelo)
{
    g_chamadas.push_back("PrtPrinterCreatorW " + Estreito(modelo));
    *impressora = &g_impressora;
    return Resposta("PrtPrinterCreatorW", 0);
}

int PrtPortOpenW(void*, const wchar_t* porta)
{
    g_chamadas.push_back("PrtPortOpenW " + Estreito(porta));
    return Resposta("PrtPortOpenW", 0);
}

int PrtPortClose(void*)
{
    g_chamadas.push_back("PrtPortClose");
    return Resposta("PrtPortClose", 0);
}

int PrtDirectIO(void*, const unsigned char* escrita, unsigned nEscrita, unsigned char* leitura,
                unsigned nLeitura, unsigned* lidos)
{
    // Bytes to write make the call a write; only with nEscrita 0 are leitura and lidos filled.
    // With "Leitura" set to "abc" and nLeitura 2, "ab" is copied and lidos becomes 2. The answer
    // is not used up, so the next read gets it again.
    if (nEscrita > 0) {
        g_chamadas.push_back("PrtDirectIO " + Hex(escrita, nEscrita));
    } else {
        const std::string dados = Texto("Leitura");
        g_chamadas.push_back("PrtDirectIO leitura " + std::to_string(nLeitura));
        Copiar(reinterpret_cast<char*>(leitura), dados, nLeitura);
        *lidos = static_cast<unsigned>(std::min<size_t>(dados.size(), nLeitura));
    }
    return Resposta("PrtDirectIO", 0);
}

int IniciaPorta(const char* porta)
{
    g_chamadas.push_back(std::string("IniciaPorta ") + porta);
    return Resposta("IniciaPorta", 1);
}

int FechaPorta()
{
    g_chamadas.push_back("FechaPorta");
    return Resposta("FechaPorta", 1);
}

int ComandoTX(const char* dados, int n)
{
    g_chamadas.push_back("ComandoTX " +
                         Hex(reinterpret_cast<const unsigned char*>(dados), static_cast<unsigned>(n)));
    return Resposta("ComandoTX", 1);
}

int Le_Status()
{
    g_chamadas.push_back("Le_Status");
    return Resposta("Le_Status", 0);
}

int Le_Status_Gaveta()
{
    g_chamadas.push_back("Le_Status_Gaveta");
    return Resposta("Le_Status_Gaveta", 0);
}

// Returns 1 whatever is set under its own name; a test steers only the "Slip" bytes, of which at
// most four are copied.
int Le_Status_Slip(char* buffer)
{
    g_chamadas.push_back("Le_Status_Slip");
    Copiar(buffer, Texto("Slip"), 4);
    return 1;
}

int LeModelo(char* buffer)
{
    g_chamadas.push_back("LeModelo");
    Copiar(buffer, Texto("Modelo"), 32);
    return Resposta("LeModelo", 1);
}

int LeNumeroSerie(char* buffer)
{
    g_chamadas.push_back("LeNumeroSerie");
    Copiar(buffer, Texto("Serie"), 32);
    return Resposta("LeNumeroSerie", 1);
}

int LeMICR(char*)
{
    g_chamadas.push_back("LeMICR");
    return 1;
}
}
