// nfe-check evento, run as a user would.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"

using namespace eventoteste;
namespace fs = std::filesystem;

namespace
{

// Standard output of the command (standard error dropped) and its exit code.
int Rodar(const std::string& comando, std::string& saida)
{
    // The same string serves several runs, so output of the previous one is cleared first; when
    // popen fails it stays empty and the result is -1.
    saida.clear();
    FILE* p = ::popen((comando + " 2>/dev/null").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    // Output arrives in pieces, so reading goes on until fread returns 0. Draining the pipe before
    // pclose lets the command finish writing.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        saida.append(buf, n);
    const int st = ::pclose(p);
    // pclose gives a wait status, not the exit code. A command ended by a signal yields -1, which
    // none of the expected codes 0, 1 and 2 can match.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace

TEST(NfeCheckEvento, IniToEnvEventoAndStoredEventSummary)
{
    const fs::path pasta = fs::temp_directory_path() / ("nfe-check-evento-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    const std::string k = Chave();
    const std::string ini = (pasta / "eventos.ini").string();
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the command opens it.
    std::ofstream(ini) << "[EVENTO]\nidLote=42\n[EVENTO001]\nchNFe=" << k
                       << "\ntpEvento=110111\ndhEvento=15/01/2024 10:30:00\nnProt=135240000012345\n"
                          "xJust=Erro de digitacao do valor\n";
    std::string saida;
    EXPECT_EQ(Rodar(std::string(NFE_CHECK) + " evento " + ini, saida), 0);
    EXPECT_TRUE(saida.starts_with("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                  "<idLote>42</idLote><evento "))
        << saida;
    // The INI gives neither cOrgao nor CNPJ: 35 and 11222333000181 come from the key. The Id joins
    // ID, the type 110111, the key and the sequence number 1 as 01.
    EXPECT_NE(saida.find("<infEvento Id=\"ID110111" + k +
                         "01\"><cOrgao>35</cOrgao><tpAmb>1</tpAmb><CNPJ>"
                         "11222333000181</CNPJ>"),
              std::string::npos)
        << saida;
    EXPECT_EQ(saida.find("<Signature"), std::string::npos);
    const std::string env = (pasta / "env.xml").string();
    std::ofstream(env) << saida;
    std::string lint; // unsigned, so well-formed only: the schema wants each event's signature
    EXPECT_EQ(Rodar("xmllint --noout --nonet " + env, lint), 0);

    // An event written, wrapped with its answer and read back by the command.
    TEventoNFe lote;
    ASSERT_TRUE(lote.LerFromIni(ini));
    lote.GerarXML();
    const std::string& x = lote.Gerador.ArquivoFormatoXML;
    // Cuts one whole event out of the batch: the 9 is the length of the closing tag, and
    // subtracting the start turns the end position into a length.
    const std::string evento = x.substr(x.find("<evento "), x.find("</evento>") + 9 - x.find("<evento "));
    const std::string proc = (pasta / "proc.xml").string();
    std::ofstream(proc) << "<procEventoNFe xmlns=\"" << kNS << "\" versao=\"1.00\">" << evento
                        << "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><cStat>135</cStat><xMotivo>"
                           "Evento registrado e vinculado a NF-e</xMotivo><nProt>135240000099999</nProt>"
                           "</infEvento></retEvento></procEventoNFe>";
    // The protocol printed is that of retEvento, 135240000099999, not the 135240000012345 the
    // event itself carries.
    EXPECT_EQ(Rodar(std::string(NFE_CHECK) + " evento --ler " + proc, saida), 0);
    EXPECT_EQ(
        saida,
        "tpEvento: 110111 (Cancelamento)\nchNFe: " + k +
            "\nnSeqEvento: 1\nnProt: 135240000099999\ncStat: 135 Evento registrado e vinculado a NF-e\n");

    EXPECT_EQ(Rodar(std::string(NFE_CHECK) + " evento --ler " + ini, saida), 1);
    // A batch of notes is no event: refused with the reader's message, nothing printed.
    const std::string notas = (pasta / "enviNFe.xml").string();
    std::ofstream(notas) << "<enviNFe xmlns=\"" << kNS << "\" versao=\"4.00\"><idLote>1</idLote>" << evento
                         << "</enviNFe>";
    // Rodar appends its own redirection to /dev/null, which here applies to the parentheses as a
    // whole. The inner 2>&1 has already joined the error text to the output, so the message can be
    // compared.
    EXPECT_EQ(Rodar("(" + std::string(NFE_CHECK) + " evento --ler " + notas + " 2>&1)", saida), 1);
    EXPECT_EQ(saida, "O XML não é de um evento de NF-e: elemento raiz <enviNFe>\n");
    // Exit code 2 covers a missing argument and a missing INI, while 1 above means a file that was
    // found but could not be read as an event.
    EXPECT_EQ(Rodar(std::string(NFE_CHECK) + " evento", saida), 2);
    EXPECT_EQ(Rodar(std::string(NFE_CHECK) + " evento " + (pasta / "falta.ini").string(), saida), 2);
    fs::remove_all(pasta);
}
