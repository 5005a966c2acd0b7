/*
 * Sends bytes through TZURoDevice to real print queues and checks what comes out at the far end.
 * FilaCups registers a queue whose output goes to a LoopbackListener, so the listener sees what
 * the spooler delivers. The fixture skips the tests when no scheduler is named. The listener is
 * built before the queue because the queue needs its port number.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "DeviceTestHelpers.h"
#include "ZURoDevice.h"

// These run against the private scheduler of scripts/cupsd (CUPS_SERVER set by
// scripts/test); each test adds and removes its own queues.

using devtest::FilaCups;

class ZURoDeviceRawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (devtest::ServidorCups().empty())
            GTEST_SKIP() << "CUPS_SERVER não definido (scripts/cupsd start)";
    }
};

TEST_F(ZURoDeviceRawTest, NameWithBlanksFindsTheQueueAndBytesArriveUnchanged)
{
    devtest::LoopbackListener impressora;
    FilaCups fila("EPSON_TM-T20", "EPSON TM-T20", impressora.Port());
    ASSERT_TRUE(fila.Ok());
    TZURoDevice device;
    device.SetPorta("RAW:epson tm-t20");
    ASSERT_TRUE(device.IsRawPort());
    device.SetNomeDocumento("Cupom 1");
    device.Ativar();
    // The length is given because the data holds a zero byte at its sixth position; built from the
    // pointer alone, the string would end after 5 bytes instead of 11.
    std::string dados("\x1b@Ol\xe1\x00\xff\n\x1dV\x00", 11);
    device.EnviaString(dados);
    EXPECT_EQ(impressora.WaitFor(dados.size(), 10000), dados);

    std::vector<std::string> portas;
    device.AcharPortasRAW(portas);
    EXPECT_NE(std::find(portas.begin(), portas.end(), "RAW:EPSON_TM-T20"), portas.end());
    // A queue's own name is a port text too.
    EXPECT_EQ(device.DeduzirTipoPorta("epson_tm-t20"), TZURoDeviceType::dtRawPrinter);
}

TEST_F(ZURoDeviceRawTest, ShareNameFindsTheNetworkPrinterDescription)
{
    devtest::LoopbackListener impressora;
    FilaCups fila("CAIXA1_REDE", "\\\\CAIXA1\\TM-T20", impressora.Port());
    ASSERT_TRUE(fila.Ok());
    TZURoDevice device;
    EXPECT_GE(device.DeviceRaw().GetLabelPrinterIndex("\\\\caixa1\\tm-t20"), 0);
    device.SetPorta("RAW:TM-T20");
    device.Ativar();
    device.EnviaString("abc");
    EXPECT_EQ(impressora.WaitFor(3, 10000), "abc");

    // An active device refuses a new port text, so it is closed before the next name is set.
    device.Desativar();
    device.SetPorta("RAW:NAO-EXISTE");
    try {
        device.Ativar();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Impressora não encontrada [NAO-EXISTE]");
    }
}

TEST_F(ZURoDeviceRawTest, QueueThatRejectsJobsRaises)
{
    devtest::LoopbackListener impressora;
    FilaCups fila("REJEITA_TESTE", "Fila fechada", impressora.Port());
    ASSERT_TRUE(fila.Ok());
    fila.Rejeitar();
    TZURoDevice device;
    device.SetPorta("RAW:REJEITA_TESTE");
    // Opening works on a rejecting queue, so Ativar stays outside the try and the error must come
    // from the send.
    device.Ativar();
    try {
        device.EnviaString("abc");
        FAIL() << "a fila aceitou o trabalho";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("REJEITA_TESTE"), std::string::npos) << e.what();
    }
}
