/*
 * Checks that the dark style keeps disabled widgets readable, in two ways. initTestCase loads the
 * shipped sheet, parses it into a selector-to-property table held in m_rules, and applies the
 * style to the application before any test runs. The rule tests read colours from that table and
 * compute WCAG contrast ratios with channel, luminance and contrast. The drawn tests show a
 * FixtureWindow, grab single widgets as images, and measure their pixels with bestContrast, so
 * they depend on applyStyle having run first.
 */
#include "appsetup.h"
#include "fixturewindow.h"
#include "mainwindow.h"
#include "settingsfixture.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// WCAG 2 relative luminance and contrast ratio.
double channel(int value)
{
    // Maps 0..255 to 0..1 before linearising; for example 255 gives 1.0 and then (1.055 /
    // 1.055)^2.4 = 1.
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c)
{
    // The three weights add up to 1, so white has luminance 1.0 and black 0.0.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The result is the same whichever colour comes first, and ranges from 1 for equal colours to
    // 21 for white on black: (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The shipped sheet as rules: selector -> property -> value (later rules win, as in the sheet).
QHash<QString, QHash<QString, QString>> parseSheet(QString sheet)
{
    // Comments are removed first so their text cannot be read as rules; the lazy match keeps two
    // comments from swallowing the rules between them, and DotMatchesEverything lets one comment
    // span several lines.
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QHash<QString, QHash<QString, QString>> rules;
    // A block is selector text up to "{" followed by a body up to the next "}", so the body cannot
    // itself contain braces.
    static const QRegularExpression block(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        QHash<QString, QString> props;
        for (const QString& decl : m.captured(2).split(QLatin1Char(';'))) {
            // Only the first colon splits a declaration, so a value such as
            // url(:/graphics/check.png) keeps its own colon; colon > 0 drops the empty piece after
            // the last ";" and any piece without a property name.
            const int colon = decl.indexOf(QLatin1Char(':'));
            if (colon > 0)
                props.insert(decl.left(colon).trimmed(), decl.mid(colon + 1).simplified());
        }
        // A comma-separated selector list gives every selector in it the same properties, and
        // insert overwrites earlier values, so a later rule wins as it does in the sheet.
        for (const QString& selector : m.captured(1).split(QLatin1Char(','))) {
            // simplified normalises the whitespace, so lookups such as "QLabel:disabled" match
            // however the sheet spaces its selectors.
            auto& target = rules[selector.simplified()];
            for (auto p = props.cbegin(); p != props.cend(); ++p)
                target.insert(p.key(), p.value());
        }
    }
    return rules;
}

} // namespace

// The dark style keeps disabled things readable and recognisable, measured on the sheet the program
// ships and on the window as it is drawn.
class TestStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        AppSetup::registerMetaTypes();
        m_sheet = AppSetup::loadStyleSheet(QStringLiteral(":/style.qss"));
        QVERIFY(!m_sheet.isEmpty());
        m_rules = parseSheet(m_sheet);
        AppSetup::applyStyle();
    }

    // Disabled text against what lies behind it: at least 3:1, and not the enabled look.
    void disabledContrast_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("behind"); // what shows through a transparent widget
        // These widgets may be transparent, so their background can fall through to the QFrame
        // rule.
        for (const char* kind : {"QLabel", "QRadioButton", "QCheckBox"})
            QTest::newRow(kind) << kind << "QFrame";
        // An empty "behind" looks up no rule, so these widgets must take their background from
        // their own disabled or enabled rule.
        for (const char* kind : {"QPushButton", "QLineEdit", "QSpinBox", "QComboBox", "QTableView", "QListView"})
            QTest::newRow(kind) << kind << "";
        QTest::newRow("QMenu::item") << "QMenu::item"
                                     << "QMenu";
    }
    void disabledContrast()
    {
        QFETCH(QString, kind);
        QFETCH(QString, behind);
        const auto enabled = m_rules.value(kind);
        // The disabled look is read from the "kind:disabled" selector exactly as the sheet spells
        // it.
        const auto disabled = m_rules.value(kind + ":disabled");
        QVERIFY2(disabled.contains("color"), qPrintable(kind + " has no disabled text colour"));
        // "background" takes precedence over "background-color", and "transparent" counts as no
        // background at all, so the search goes on to the next rule.
        const auto backgroundOf = [&](const QHash<QString, QString>& rule) {
            const QString value = rule.value("background", rule.value("background-color"));
            return value == QLatin1String("transparent") ? QString() : value;
        };
        // Order of fallback: the disabled rule, then the enabled rule, then the rule of what lies
        // behind the widget.
        QString background = backgroundOf(disabled);
        if (background.isEmpty())
            background = backgroundOf(enabled);
        if (background.isEmpty())
            background = backgroundOf(m_rules.value(behind));
        // QColor accepts a colour name or a #hex value; anything else, such as a gradient, gives
        // an invalid colour and fails the check below.
        const QColor text(disabled.value("color")), back(background);
        QVERIFY2(
            text.isValid() && back.isValid(), qPrintable(kind + ": " + disabled.value("color") + " on " + background));
        const double ratio = contrast(text, back);
        QVERIFY2(ratio >= 3.0,
            qPrintable(
                QStringLiteral("%1: %2 on %3 is %4:1").arg(kind, text.name(), back.name()).arg(ratio, 0, 'f', 2)));
        // The enabled background is resolved the same way, falling back to the background found
        // for the disabled state when the enabled rule has none of its own.
        const QString enabledBackground = backgroundOf(enabled).isEmpty() ? background : backgroundOf(enabled);
        // It is enough for either the text colour or the background to differ between the two
        // states.
        QVERIFY2(QColor(enabled.value("color")) != text || QColor(enabledBackground) != back,
            qPrintable(kind + " looks the same disabled"));
    }

    // As drawn: the configuration form before anything is selected. The text pixel that stands out
    // most from the field's own background reaches 3:1, and each field is drawn otherwise than when
    // enabled.
    void disabledFormAsDrawn_data()
    {
        QTest::addColumn<QString>("widget");
        // Each row is the object name of one widget in the fixture window's configuration form.
        QTest::newRow("name field") << "lEDevName";
        QTest::newRow("spin box") << "sBBaseChannel";
        QTest::newRow("combo box") << "cBNoDMXAction";
        QTest::newRow("label") << "label_12";
        QTest::newRow("radio button") << "rbDMX";
    }
    void disabledFormAsDrawn()
    {
        QFETCH(QString, widget);
        FixtureWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* frame = w.findChild<QWidget*>("frameCfg");
        // With nothing selected the frame is disabled, and its child widgets are drawn in their
        // disabled state.
        QVERIFY(!frame->isEnabled());
        auto* target = w.findChild<QWidget*>(widget);
        QVERIFY(target);
        // An empty field would have no text pixels to measure, so the line edit gets wide text
        // first.
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->setText("WWWWWWWW");
        const QImage off = target->grab().toImage();
        const double drawn = bestContrast(off);
        QVERIFY2(drawn >= 3.0, qPrintable(QStringLiteral("%1 drawn at %2:1").arg(widget).arg(drawn, 0, 'f', 2)));
        // Enabling the frame enables the widget as well, so the second grab shows the enabled look
        // to compare against.
        frame->setEnabled(true);
        const QImage on = target->grab().toImage();
        QVERIFY2(on != off, qPrintable(widget + " is drawn the same enabled and disabled"));
    }

    // The exclusive DMX/UDP choice is drawn as radio buttons: round marks with a dot, unlike the
    // square check box with its tick.
    void radioButtonsLookLikeRadioButtons()
    {
        const auto indicator = m_rules.value("QRadioButton::indicator");
        // A value of "16px" becomes 16 here; a missing width becomes 0 and fails the next check.
        const int width = QString(indicator.value("width")).remove("px").toInt();
        QVERIFY(width > 0);
        QVERIFY2(
            QString(indicator.value("border-radius")).remove("px").toInt() * 2 >= width, "radio marks are not round");
        QVERIFY(!m_rules.value("QRadioButton::indicator:checked").value("image").contains("check.png"));
        // The tick image belongs to the check box alone.
        QVERIFY(m_rules.value("QCheckBox::indicator:checked").value("image").contains("check.png"));

        FixtureWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The frame is enabled so the mark is drawn in its normal, not its disabled, colours.
        w.findChild<QWidget*>("frameCfg")->setEnabled(true);
        auto* dmx = w.findChild<QRadioButton*>("rbDMX");
        dmx->setChecked(true);
        QStyleOptionButton option;
        option.initFrom(dmx);
        // The indicator rectangle is taken from the style for this exact button, so the sampled
        // pixels fall on the mark however the layout places it.
        const QRect mark = dmx->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, dmx);
        // At least 16 pixels, so the centre and the pixel one in from the corner are clearly
        // apart.
        QVERIFY(mark.width() >= 16);
        const QImage image = dmx->grab().toImage();
        const QColor centre = image.pixelColor(mark.center());
        // One pixel in from the top-left of the bounding square lies outside a round mark, so it
        // should show the same colour as the backdrop beside the mark.
        const QColor corner = image.pixelColor(mark.topLeft() + QPoint(1, 1));
        // Two pixels to the right of the mark, on its middle row, is backdrop for certain.
        const QColor outside = image.pixelColor(mark.right() + 2, mark.center().y());
        QVERIFY2(centre.blue() > centre.red() + 60, qPrintable("centre " + centre.name())); // the blue dot
        // A ratio under 1.2 means the corner is all but indistinguishable from the backdrop.
        QVERIFY2(contrast(corner, outside) < 1.2, qPrintable("corner " + corner.name() + " vs " + outside.name()));
    }

private:
    // The background is the most frequent colour; the answer is the largest contrast of any pixel to it.
    static double bestContrast(const QImage& image)
    {
        // Counts every exact RGB value; antialiased edges produce many distinct values, each
        // counted on its own.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        // On a tie the first colour met in hash order wins, which the drawn tests tolerate because
        // the field's fill outnumbers its text.
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        // Starting at 1.0 means an image of a single colour yields 1, the lowest ratio there is.
        double best = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(QColor(it.key()), QColor(background)));
        return best;
    }

    SettingsFixture m_settings;
    QString m_sheet;
    // Filled once in initTestCase and only read after that.
    QHash<QString, QHash<QString, QString>> m_rules;
};

QTEST_MAIN(TestStyle)
#include "tst_style.moc"
