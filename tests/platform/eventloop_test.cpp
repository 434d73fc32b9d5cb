#include "platform/eventloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets QT_NO_GLIB as a case needs it and puts back what the process had.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(std::optional<QByteArray> value)
    {
        if (qEnvironmentVariableIsSet(Name))
            saved_ = qgetenv(Name);
        Set(value);
    }
    ~EnvironmentVariable() { Set(saved_); }

    static std::optional<QByteArray> Value()
    {
        return qEnvironmentVariableIsSet(Name) ? std::optional<QByteArray>(qgetenv(Name)) : std::nullopt;
    }

private:
    static constexpr const char* Name = "QT_NO_GLIB";
    static void Set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(Name, *value);
        else
            qunsetenv(Name);
    }
    std::optional<QByteArray> saved_;
};

} // namespace

// Qt's own loop is picked unless the user's environment already chose; a choice, even an
// empty one (which keeps GLib's loop), stays as it was.
TEST(EventLoop, PicksQtsOwnLoopUnlessTheUserChose)
{
    const struct {
        std::optional<QByteArray> before;
        std::optional<QByteArray> after;
    } cases[] = {
        {std::nullopt, QByteArray("1")},
        {QByteArray(""), QByteArray("")},
        {QByteArray("yes"), QByteArray("yes")},
    };
    for (const auto& c : cases) {
        EnvironmentVariable variable(c.before);
        v40::ChooseEventLoop();
        EXPECT_EQ(EnvironmentVariable::Value(), c.after) << (c.before ? c.before->constData() : "(unset)");
    }
}

// The tests run on the loop the program runs on.
TEST(EventLoop, TheTestsRunOnQtsOwnLoop)
{
    QAbstractEventDispatcher* loop = QCoreApplication::eventDispatcher();
    ASSERT_NE(loop, nullptr);
    EXPECT_FALSE(loop->inherits("QEventDispatcherGlib")) << loop->metaObject()->className();
}
