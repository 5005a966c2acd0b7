/*
 * Checks how TRede, the network settings, turns into XML text and back. The cases set fields, take
 * AsXMLString and look for exact fragments, or feed text to SetXMLString and compare fields or a
 * second rendering. Cheia supplies a record with its optional values set, so an element missing
 * from the output was left out by the interface, LAN or proxy choice and not for want of a value.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Rede.h"

namespace fs = std::filesystem;

namespace
{

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

// Every field filled, so each case shows which elements its condition lets through.
TRede Cheia()
{
    // tipoInter, tipoLan and proxy keep their defaults here, which the DHCP Ethernet text below
    // shows to be ETHE, DHCP and 0; the tests choose them afterwards.
    TRede r;
    r.SSID = "LOJA";
    r.seg = TSegSemFio::segWPA2;
    r.codigo = "chave-wifi";
    r.lanIP = "10.0.0.5";
    r.lanMask = "255.255.255.0";
    r.lanGW = "10.0.0.1";
    r.lanDNS1 = "10.0.0.2";
    r.lanDNS2 = "10.0.0.3";
    r.usuario = "pppoe-user";
    r.senha = "pppoe-senha";
    r.proxy_ip = "10.0.0.9";
    r.proxy_porta = 3128;
    r.proxy_user = "proxy-user";
    r.proxy_senha = "proxy-senha";
    return r;
}

} // namespace

TEST(Rede, DhcpEthernetIsTheGoldenText)
{
    TRede r;
    EXPECT_EQ(r.AsXMLString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n"
                               "   <tipoInter>ETHE</tipoInter>\r\n   <tipoLan>DHCP</tipoLan>\r\n"
                               "   <proxy>0</proxy>\r\n</config>\r\n");
}

TEST(Rede, ElementsOnlyUnderTheirConditions)
{
    struct Caso {
        const char* nome;
        TTipoInterface inter;
        TSegSemFio seg;
        TTipoLan lan;
        int proxy;
        std::vector<std::string> contem;
        std::vector<std::string> naoContem;
    };
    // A fragment spanning several elements also pins their order, the three-space indent and the
    // CRLF between them. Without Wi-Fi security the seg element disappears while codigo stays; on
    // Ethernet all three Wi-Fi elements go even though seg is WPA2.
    const std::vector<Caso> casos = {
        {"wifi without security",
         TTipoInterface::infWIFI,
         TSegSemFio::segNONE,
         TTipoLan::lanDHCP,
         0,
         {"<tipoInter>WIFI</tipoInter>\r\n   <SSID>LOJA</SSID>\r\n   <codigo>chave-wifi</codigo>"},
         {"<seg>"}},
        {"wifi WPA enterprise",
         TTipoInterface::infWIFI,
         TSegSemFio::segWPA_ENTERPRISE,
         TTipoLan::lanDHCP,
         0,
         {"<SSID>LOJA</SSID>\r\n   <seg>WPAENTERPRISE</seg>\r\n   <codigo>"},
         {}},
        {"ethernet",
         TTipoInterface::infETHE,
         TSegSemFio::segWPA2,
         TTipoLan::lanDHCP,
         0,
         {},
         {"<SSID>", "<seg>", "<codigo>"}},
        {"PPPoE",
         TTipoInterface::infETHE,
         TSegSemFio::segNONE,
         TTipoLan::lanPPPoE,
         0,
         {"<tipoLan>PPPoE</tipoLan>\r\n   <usuario>pppoe-user</usuario>\r\n   <senha>pppoe-senha</senha>"},
         {"<lanIP>", "<lanMask>", "<lanGW>", "<lanDNS1>", "<lanDNS2>"}},
        {"fixed address",
         TTipoInterface::infETHE,
         TSegSemFio::segNONE,
         TTipoLan::lanIPFIX,
         0,
         {"<tipoLan>IPFIX</tipoLan>\r\n   <lanIP>10.0.0.5</lanIP>\r\n   <lanMask>255.255.255.0</lanMask>\r\n"
          "   <lanGW>10.0.0.1</lanGW>\r\n   <lanDNS1>10.0.0.2</lanDNS1>\r\n   <lanDNS2>10.0.0.3</lanDNS2>\r\n"
          "   <proxy>0</proxy>"},
         {"<usuario>", "<senha>"}},
        {"no proxy",
         TTipoInterface::infETHE,
         TSegSemFio::segNONE,
         TTipoLan::lanDHCP,
         0,
         {"<proxy>0</proxy>"},
         {"<proxy_ip>", "<proxy_porta>", "<proxy_user>", "<proxy_senha>"}},
        {"configured proxy",
         TTipoInterface::infETHE,
         TSegSemFio::segNONE,
         TTipoLan::lanDHCP,
         1,
         {"<proxy>1</proxy>\r\n   <proxy_ip>10.0.0.9</proxy_ip>\r\n   <proxy_porta>3128</proxy_porta>\r\n"
          "   <proxy_user>proxy-user</proxy_user>\r\n   <proxy_senha>proxy-senha</proxy_senha>\r\n</config>"},
         {}},
    };
    for (const Caso& caso : casos) {
        TRede r = Cheia();
        r.tipoInter = caso.inter;
        r.seg = caso.seg;
        r.tipoLan = caso.lan;
        r.proxy = caso.proxy;
        const std::string xml = r.AsXMLString();
        for (const std::string& parte : caso.contem)
            EXPECT_TRUE(Contem(xml, parte)) << caso.nome << ": " << parte << "\n" << xml;
        for (const std::string& parte : caso.naoContem)
            EXPECT_FALSE(Contem(xml, parte)) << caso.nome << ": " << parte;
    }
}

TEST(Rede, WriteReadWriteGivesTheSameText)
{
    // Two interfaces, three securities, three LAN kinds and three proxy modes make 54
    // combinations.
    for (const TTipoInterface inter : {TTipoInterface::infETHE, TTipoInterface::infWIFI})
        for (const TSegSemFio seg : {TSegSemFio::segNONE, TSegSemFio::segWEP, TSegSemFio::segWPA_PERSONAL})
            for (const TTipoLan lan : {TTipoLan::lanDHCP, TTipoLan::lanPPPoE, TTipoLan::lanIPFIX})
                for (const int proxy : {0, 1, 2}) {
                    TRede r = Cheia();
                    r.tipoInter = inter;
                    r.seg = seg;
                    r.tipoLan = lan;
                    r.proxy = proxy;
                    const std::string xml = r.AsXMLString();
                    TRede lido = Cheia();
                    lido.SetXMLString(xml);
                    // Texts are compared instead of fields, since fields whose condition is off
                    // are not written and cannot come back.
                    EXPECT_EQ(lido.AsXMLString(), xml);
                    // seg is written for Wi-Fi only, so an Ethernet text carries nothing to
                    // compare it with.
                    if (inter == TTipoInterface::infWIFI) {
                        EXPECT_EQ(lido.seg, seg);
                    }
                }
}

TEST(Rede, ReadingClearsAndTakesCodesInAnyCase)
{
    TRede r = Cheia();
    // Lower-case codes are accepted, and SSID and lanIP, absent from this text, must lose the
    // values Cheia gave them.
    r.SetXMLString("<config><tipoInter>wifi</tipoInter><seg>wpa</seg><tipoLan>pppoe</tipoLan>"
                   "<proxy_porta>8080</proxy_porta></config>");
    EXPECT_EQ(r.tipoInter, TTipoInterface::infWIFI);
    EXPECT_EQ(r.seg, TSegSemFio::segWPA);
    EXPECT_EQ(r.tipoLan, TTipoLan::lanPPPoE);
    EXPECT_EQ(r.proxy_porta, 8080);
    EXPECT_TRUE(r.SSID.empty());
    EXPECT_TRUE(r.lanIP.empty());

    // The object still holds WIFI, WPA and PPPoE from the previous read, so the defaults that
    // follow prove that unknown codes reset the field instead of being skipped.
    r.SetXMLString("<config><tipoInter>XYZ</tipoInter><seg>?</seg><tipoLan>X</tipoLan></config>");
    EXPECT_EQ(r.tipoInter, TTipoInterface::infETHE);
    EXPECT_EQ(r.seg, TSegSemFio::segNONE);
    EXPECT_EQ(r.tipoLan, TTipoLan::lanDHCP);

    // Refilled because the reads above emptied it. The tipoInter element here sits outside a
    // config element, so it must be ignored while the clearing still takes place.
    r = Cheia();
    r.SetXMLString("nada aqui <tipoInter>WIFI</tipoInter>");
    EXPECT_EQ(r.tipoInter, TTipoInterface::infETHE);
    EXPECT_TRUE(r.SSID.empty());
    EXPECT_TRUE(r.proxy_senha.empty());

    // Starts true, so the false at the end can only come from the unknown LAN code, which still
    // yields the default DHCP.
    bool achou = true;
    EXPECT_EQ(CodeToTSegSemFio(achou, ""), TSegSemFio::segNONE);
    EXPECT_TRUE(achou);
    EXPECT_EQ(CodeToTTipoLan(achou, "token"), TTipoLan::lanDHCP);
    EXPECT_FALSE(achou);
    EXPECT_EQ(TSegSemFioToCode(TSegSemFio::segWPA_PERSONAL), "WPAPERSONAL");
}

TEST(Rede, FileRoundTrip)
{
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const fs::path arquivo = fs::temp_directory_path() / ("rede-" + std::to_string(::getpid()) + ".xml");
    TRede r = Cheia();
    // Wi-Fi and a fixed address switch on two conditional groups at once. lido is a fresh object
    // that was not given the address, so its lanDNS2 can only come from the file.
    r.tipoInter = TTipoInterface::infWIFI;
    r.tipoLan = TTipoLan::lanIPFIX;
    r.proxy = 2;
    EXPECT_TRUE(r.SaveToFile(arquivo.string()));
    TRede lido;
    EXPECT_TRUE(lido.LoadFromFile(arquivo.string()));
    EXPECT_EQ(lido.AsXMLString(), r.AsXMLString());
    EXPECT_EQ(lido.lanDNS2, "10.0.0.3");
    fs::remove(arquivo);
}
