// The process-wide instances: registered by construction, cleared by
// destruction, never created on demand.
#include "common/Singleton.h"

#include <QObject>
#include <QTest>

namespace {

struct Plain : Singleton<Plain>
{
    Plain()
        : Singleton<Plain>(this)
    {
    }
};

// The base comes second, as in the window and the managers, so the recorded
// pointer must be the complete object, not the base sub-object.
struct Derived : QObject, Singleton<Derived>
{
    Derived()
        : Singleton<Derived>(this)
    {
    }
    int value = 42;
};

struct Other : Singleton<Other>
{
    Other()
        : Singleton<Other>(this)
    {
    }
};

struct Withdrawing : Singleton<Withdrawing>
{
    Withdrawing()
        : Singleton<Withdrawing>(this)
    {
    }
    void withdraw() { releaseInstance(this); }
};

} // namespace

class SingletonTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingUntilConstructed()
    {
        QCOMPARE(Singleton<Plain>::instance(), nullptr);
        QCOMPARE(Singleton<Plain>::instance(), nullptr); // asking creates nothing
    }

    void recordsTheCompleteObject()
    {
        auto* object = new Derived;
        QCOMPARE(Singleton<Derived>::instance(), object);
        QCOMPARE(Singleton<Derived>::instance()->value, 42);
        QCOMPARE(Singleton<Other>::instance(), nullptr);
        delete object;
        QCOMPARE(Singleton<Derived>::instance(), nullptr);
    }

    void laterObjectReplacesAndOlderDoesNotClear()
    {
        auto* first = new Plain;
        auto* second = new Plain;
        QCOMPARE(Singleton<Plain>::instance(), second);
        delete first; // not the recorded one: leaves the registration alone
        QCOMPARE(Singleton<Plain>::instance(), second);
        delete second;
        QCOMPARE(Singleton<Plain>::instance(), nullptr);
    }

    void earlyRelease()
    {
        Withdrawing object;
        object.withdraw();
        QCOMPARE(Singleton<Withdrawing>::instance(), nullptr);
    }
};

QTEST_APPLESS_MAIN(SingletonTest)
#include "tst_singleton.moc"
