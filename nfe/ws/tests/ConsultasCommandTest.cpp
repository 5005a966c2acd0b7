// nfe-check cadastro, csc and dist against the stand-in.

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "DistDFeDocs.h"
#include "SefazStandin.h"

#ifdef NFE_CHECK

namespace
{

TEST(ConsultasCommand, CadastroCscAndDistPrintStatusAndFiles)
{
    standin::TSefazStandin sefaz;
    // Stops at the folder, so each call below picks its settings by appending nfe.ini or nfce.ini
    // without a space; this relies on Str() ending in a slash.
    const std::string cmd = std::string(NFE_CHECK) + " --config " + sefaz.pasta.Str();
    int rc = -1;

    EXPECT_EQ(standin::Executar(cmd + "nfe.ini cadastro SP 11222333000181", &rc),
              "111 - Consulta cadastro com uma ocorrência\n");
    EXPECT_EQ(rc, 0);
    // The same argument position takes a 14-digit CNPJ, this 12-digit number and, in the next
    // call, an 11-digit CPF.
    EXPECT_EQ(standin::Executar(cmd + "nfe.ini cadastro SP 555555555558", &rc),
              "111 - Consulta cadastro com uma ocorrência\n");
    EXPECT_EQ(standin::Executar(cmd + "nfe.ini cadastro SP 12345678909", &rc),
              "111 - Consulta cadastro com uma ocorrência\n");
    EXPECT_EQ(standin::Executar(cmd + "nfe.ini cadastro SP 99999999000191", &rc),
              "259 - Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF\n");
    EXPECT_EQ(rc, 1);
    // A service the table holds no address for (Maranhão's own registry query): the lookup's
    // message, naming the section searched last, and a failed exit.
    const std::string semEndereco = standin::Executar(cmd + "nfe.ini cadastro MA 11222333000181 2>&1", &rc);
    // The redirection above folds the error stream into the output, so the message is searched for
    // inside it instead of compared whole.
    EXPECT_NE(semEndereco.find("URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão "
                               "\"NFe_SVAN_H\" no arquivo \"ZURoNFeServicos\""),
              std::string::npos)
        << semEndereco;
    EXPECT_NE(rc, 0);

    // The CSC service lives in the NFC-e sections of AM.
    std::string ini = PastaTemporaria::Ler(sefaz.pasta / "nfe.ini");
    // The leading line break ties the match to the start of a line, so a longer key that merely
    // ends in UF is left alone. A pattern that finds nothing leaves the text unchanged, and the
    // csc calls would then run with the old state.
    ini = std::regex_replace(ini, std::regex("\nUF=SP"), "\nUF=AM");
    ini = std::regex_replace(ini, std::regex("\nModeloDF=0"), "\nModeloDF=1");
    // A second file, because the dist steps further down still need the unchanged nfe.ini.
    sefaz.pasta.Escrever("nfce.ini", ini);
    EXPECT_EQ(standin::Executar(cmd + "nfce.ini csc consultar 11222333", &rc),
              "150 - Consulta de CSC realizada com sucesso\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(standin::Executar(cmd + "nfce.ini csc novo 11222333", &rc),
              "151 - Novo CSC gerado com sucesso\n");
    EXPECT_EQ(standin::Executar(cmd + "nfce.ini csc revogar 11222333 2 AAAAAAAAAAAAAAAA", &rc),
              "462 - Rejeição: CSC a revogar não encontrado para a raiz do CNPJ\n");
    EXPECT_EQ(rc, 1);

    sefaz.pasta.Escrever("estado/distribuicao/11222333000181/01.xml", distdocs::ResNFe());
    sefaz.pasta.Escrever("estado/distribuicao/11222333000181/02.xml", distdocs::NfeProc());
    // With pagina at 1, the expected output has a 138 line before each of the two files, not one
    // line for both.
    sefaz.Controle("{\"NFeDistribuicaoDFe\": {\"pagina\": 1}}");
    const std::string saida = standin::Executar(cmd + "nfe.ini dist", &rc);
    EXPECT_EQ(rc, 0);
    // regex_match has to cover the whole output, and a dot does not match a line break, so each
    // path must sit on its own line and in this order.
    EXPECT_TRUE(std::regex_match(saida, std::regex("138 - Documento localizado\n/.*/" + distdocs::kChave +
                                                   "-resNFe.xml\n138 - Documento localizado\n/.*/" +
                                                   distdocs::kChave + "-nfe.xml\n")))
        << saida;
    // Two documents were placed, so starting after NSU 2 leaves nothing to fetch. That is still a
    // success: 137 with exit code 0.
    EXPECT_EQ(standin::Executar(cmd + "nfe.ini dist --ult-nsu 2", &rc),
              "137 - Nenhum documento localizado\n");
    EXPECT_EQ(rc, 0);
}

} // namespace

#endif
