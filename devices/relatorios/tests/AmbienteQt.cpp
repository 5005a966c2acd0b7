// One QGuiApplication for the whole test program (fonts and PDF writing need one), on the
// offscreen platform unless the caller chose another.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace
{

class AmbienteQt : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = new QGuiApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

  private:
    int argc_ = 1;
    char nome_[24] = "pdv_tests";
    char* argv_[2] = {nome_, nullptr};
    QGuiApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

} // namespace
