// The floating avatar: its corner, a click against a drag, and a drag that stays in the window.
#include "assistant/floating_avatar.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The pointer goes from `from` to `to` (in the avatar's coordinates at the press) with the left
// button held; the avatar may move under it.
void press_move_release(QWidget* avatar, const QPoint& from, const QPoint& to) {
    // Both ends are mapped to global coordinates before any event is sent, so the target point
    // stays fixed on screen even though the avatar moves while it handles the move event.
    const QPointF global_from = avatar->mapToGlobal(QPointF(from));
    const QPointF global_to = avatar->mapToGlobal(QPointF(to));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global_from, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(avatar, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), global_to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(avatar, &move);
    // The release position is mapped back from the global target because the avatar may already
    // have moved; the plain `to` would be relative to where it stood at the press.
    QMouseEvent release(QEvent::MouseButtonRelease, avatar->mapFromGlobal(global_to), global_to,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(avatar, &release);
}
}  // namespace

class TestFloatingAvatar : public QObject {
    Q_OBJECT

private slots:
    void sits_in_the_corner_after_every_resize() {
        QWidget window;
        window.resize(800, 600);
        FloatingAvatar avatar(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The corner leaves 18 px to the right and 38 px below the 72 px avatar: 800 - 72 - 18 =
        // 710 and 600 - 72 - 38 = 490. QTRY_COMPARE polls because the placement may come after the
        // show is processed.
        QTRY_COMPARE(avatar.pos(), QPoint(710, 490));
        window.resize(1000, 700);
        // The same margins hold after the resize, 1000 - 72 - 18 = 910 and 700 - 72 - 38 = 590, so
        // the avatar follows the new size.
        QTRY_COMPARE(avatar.pos(), QPoint(910, 590));
        QCOMPARE(avatar.size(), QSize(72, 72));
        QCOMPARE(avatar.toolTip(), QStringLiteral("知禾智库 - 点击对话"));
    }

    void click_or_drag_data() {
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QPoint>("end");
        const QPoint start(300, 200);
        QTest::newRow("still") << QPoint(0, 0) << 1 << start;
        // The rows count the offset as the sum of its two components: 2 + 2 = 4 still emits
        // clicked, 3 + 2 = 5 does not. In both cases the avatar follows the pointer.
        QTest::newRow("4 px is a click") << QPoint(2, 2) << 1 << start + QPoint(2, 2);
        QTest::newRow("5 px is a drag") << QPoint(3, 2) << 0 << start + QPoint(3, 2);
        // A move far past an edge is clamped inside the window: (0, 0) at the top left and (728,
        // 528) at the bottom right.
        QTest::newRow("past the left and top edges") << QPoint(-900, -900) << 0 << QPoint(0, 0);
        QTest::newRow("past the right and bottom edges")
            << QPoint(900, 900) << 0 << QPoint(800 - 72, 600 - 72);
    }
    void click_or_drag() {
        QFETCH(QPoint, moved);
        QFETCH(int, clicks);
        QFETCH(QPoint, end);
        QWidget window;
        window.resize(800, 600);
        FloatingAvatar avatar(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The short wait lets the corner placement happen before the avatar is moved to (300,
        // 200), so it cannot overwrite that position.
        QTest::qWait(50);
        avatar.move(300, 200);
        QSignalSpy clicked(&avatar, &FloatingAvatar::clicked);
        const QPoint grab(30, 40);
        press_move_release(&avatar, grab, grab + moved);
        QCOMPARE(clicked.size(), clicks);
        QCOMPARE(avatar.pos(), end);
    }

    void the_glow_pulses_between_its_bounds() {
        QWidget window;
        FloatingAvatar avatar(&window);
        // low starts at the top and high at the bottom so the first sample replaces both. Sixty
        // samples 50 ms apart watch about three seconds of the pulse, which must dip below 0.5 and
        // rise above 0.9 without leaving 0.3 to 1.0. The window is never shown.
        qreal low = 1, high = 0;
        for (int k = 0; k < 60; ++k) {
            QTest::qWait(50);
            low = qMin(low, avatar.opacity());
            high = qMax(high, avatar.opacity());
        }
        QVERIFY(low >= 0.3 - 1e-9 && low < 0.5);
        QVERIFY(high <= 1.0 + 1e-9 && high > 0.9);
    }
};

QTEST_MAIN(TestFloatingAvatar)
#include "tst_floating_avatar.moc"
