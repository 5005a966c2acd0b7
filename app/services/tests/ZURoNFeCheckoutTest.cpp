// The checkout's NF-e component is the real one: settings, TLS type and the
// MF-e integrator reach it.
#include <gtest/gtest.h>

#include "ZURoIntegradorCheckout.h"
#include "ZURoNFeCheckout.h"

TEST(ZURoNFeCheckout, SettingsAndIntegratorReachTheComponent)
{
    std::unique_ptr<IZURoNFe> criado = CriarZURoNFe();
    // The factory promises only the interface; the cast proves the concrete class and gives access
    // to its component.
    auto* nfe = dynamic_cast<TZURoNFeCheckout*>(criado.get());
    ASSERT_NE(nfe, nullptr);
    nfe::TZURoNFe& c = nfe->Componente();

    nfe->SetPathSchemas("/lojamestre/Schemas");
    nfe->SetPathNFe("/lojamestre/NFe");
    nfe->SetPathSalvar("/lojamestre/Salvar");
    nfe->SetSSLType(TSSLType::LT_TLSv1_2);
    nfe->SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    // The schema folder is expected back with a closing slash, the NF-e folder exactly as set.
    EXPECT_EQ(c.Configuracoes().Arquivos().PathSchemas(), "/lojamestre/Schemas/");
    EXPECT_EQ(c.Configuracoes().Arquivos().PathNFe(), "/lojamestre/NFe");
    EXPECT_EQ(c.SSL().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.Configuracoes().Geral().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);

    TZURoIntegradorCheckout integrador;
    nfe->SetIntegrador(&integrador);
    // Each layer keeps its own pointer: the component gets the inner integrator, the checkout
    // object the outer one.
    EXPECT_EQ(c.Integrador(), &integrador.Componente());
    EXPECT_EQ(nfe->Integrador(), &integrador);
    // integrador is declared after criado and so destroyed before it; unlinking first leaves no
    // pointer to it behind.
    nfe->SetIntegrador(nullptr);
    EXPECT_EQ(c.Integrador(), nullptr);
}
