// One QApplication for the whole test program (the preview is a widget), on
// the offscreen platform unless the caller chose another.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>

namespace
{

class AmbienteQt : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

  private:
    int argc_ = 1;
    char nome_[16] = "appfiscal_tests";
    char* argv_[2] = {nome_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const ambiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

} // namespace
