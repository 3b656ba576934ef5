// Every declared screen as a screen reader names it: no widget of its window, no window and no
// dialog it opens while it loads, is announced by a name of the code (an object name such as
// "formulaireChambre", a class name such as "ParkingLiveScreen", a file name such as
// "Reçu_Transaction_C1_1798708683943"); what the reader hears is French words.
#include "components/registre_ecrans.h"
#include "outils_impression.h"
#include "secteur_test.h"
#include "secteurs_ecrans.h"
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace zolt::test {
namespace {

// A name written as code writes names: one word with an underscore or a capital inside it
// ("formulaireChambre", "ParkingLiveScreen", "Reçu_Transaction_…"). French words are spaced
// and capitalised at their start only.
bool ecritCommeDuCode(const QString& n)
{
    static const QRegularExpression code(QStringLiteral("^\\S*(_|\\p{Ll}\\p{Lu})\\S*$"));
    return code.match(n.trimmed()).hasMatch();
}

// The names of the code in reach of the window: its objects' names and the class names of
// their classes and of every screen declared.
QSet<QString> nomsDuCodeEnVue(QWidget* fenetre)
{
    QSet<QString> r;
    const auto classes = [&r](const QMetaObject* m) {
        for (; m; m = m->superClass()) {
            const QString c = QString::fromLatin1(m->className());
            r << c << c.section(QStringLiteral("::"), -1);
        }
    };
    QList<QObject*> objets{fenetre};
    for (QWidget* w : QApplication::topLevelWidgets()) objets << w;
    for (QObject* o : QList<QObject*>(objets)) objets << o->findChildren<QObject*>();
    for (QObject* o : std::as_const(objets)) {
        if (!o->objectName().isEmpty()) r << o->objectName();
        classes(o->metaObject());
    }
    for (const QString& n : RegistreEcrans::instance().noms()) r << n;
    return r;
}

bool partieDeQt(const QWidget* w, const QWidget* racine)
{
    for (; w && w != racine; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("qt_")) && w->objectName() != QLatin1String("qt_scrollarea_viewport")) return true;
        const QWidget* p = w->parentWidget();
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return true;
    }
    return false;
}

// "widget : announced « name »" for each name of the code a screen reader would hear: the names
// of the widgets of the window and of the windows shown, and the windows' titles.
QStringList nomsInternesEntendus(QWidget* fenetre)
{
    const QSet<QString> code = nomsDuCodeEnVue(fenetre);
    QStringList d;
    const auto verifier = [&](QWidget* w) {
        const QString qui = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + w->objectName() + QStringLiteral(" »");
        // An interface Qt kept for a widget freed earlier at the same address answers for
        // nothing (its object is gone): the widget's own is asked only when it is that one.
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w); i && i->isValid() && i->object() == w) {
            const QString n = i->text(QAccessible::Name);
            if (ecritCommeDuCode(n) && code.contains(n.trimmed())) d << qui + QStringLiteral(" : annoncé « ") + n + QStringLiteral(" »");
        }
        if (w->isWindow() && ecritCommeDuCode(w->windowTitle()))
            d << qui + QStringLiteral(" : fenêtre titrée « ") + w->windowTitle() + QStringLiteral(" »");
    };
    QList<QWidget*> fenetres{fenetre};
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != fenetre && w->isVisible()) fenetres << w;
    for (QWidget* f : std::as_const(fenetres)) {
        verifier(f);
        // What the reader meets: the widgets shown, without the parts Qt builds inside its own
        // controls (a combo box's list, a field's buttons), which carry Qt's names.
        for (QWidget* w : f->findChildren<QWidget*>())
            if (w->isVisible() && !partieDeQt(w, f)) verifier(w);
    }
    return d;
}

TEST(NomsDuCode, SontReconnusEtLesMotsFrancaisNeLeSontPas)
{
    const QList<QPair<const char*, bool>> cas{{"formulaireChambre", true},
                                              {"ParkingLiveScreen", true},
                                              {"Reçu_Transaction_C2026_1798708683943", true},
                                              {"DashboardPage", true},
                                              {"Grille tarifaire", false},
                                              {"Modifier", false},
                                              {"Modifier Voiture", false},
                                              {"Reçu de la transaction C2026", false},
                                              {"TVA", false},
                                              {"", false}};
    for (const auto& [nom, attendu] : cas) EXPECT_EQ(ecritCommeDuCode(QString::fromUtf8(nom)), attendu) << nom;
}

std::vector<std::string> ecransDuRegistre()
{
    std::vector<std::string> r;
    for (const QString& n : RegistreEcrans::instance().noms())
        if (!RegistreEcrans::instance().estProvisoire(n)) r.push_back(n.toStdString());
    std::sort(r.begin(), r.end());
    return r;
}

class NomsEntendus : public SecteurTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"},
                         {"secteur", secteurs::secteurDe(QString::fromStdString(GetParam()))}},
                        0);
        // A receipt screen prints as it opens: the fake dialog answers for the system's.
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        f.reset();
        impression.reset();
        SecteurTest::TearDown();
    }
    std::unique_ptr<FauxDialogue> impression;
};

TEST_P(NomsEntendus, AucunNomDuCode)
{
    const QString nom = QString::fromStdString(GetParam());
    f = std::make_unique<Fenetre>(1366, 800);
    f->nav->push(creerEcran(nom));
    // While it loads, and the dialogs it opens, each read before it is closed.
    QStringList defauts;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (QWidget* modal = QApplication::activeModalWidget()) {
            defauts << nomsInternesEntendus(f->fenetre.get());
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
    }
    defauts << nomsInternesEntendus(f->fenetre.get());
    defauts.removeDuplicates();
    for (const QString& d : defauts) ADD_FAILURE() << nom.toStdString() << " : " << d.toStdString();
    // What the reader was told of the window goes with it: an interface Qt keeps for a widget
    // freed (a connection cut that Qt's cache relied on) answers later for whatever widget takes
    // that address, and a screen reader's question then reads freed memory.
    struct Connu {
        QPointer<QWidget> widget;
        QAccessible::Id id;
        QString qui;
    };
    QList<Connu> connus;
    for (QWidget* w : f->fenetre->findChildren<QWidget*>())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w); i && i->object() == w)
            connus.append({w, QAccessible::uniqueId(i), QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + w->objectName() + QStringLiteral(" »")});
    f.reset();
    for (const Connu& c : connus)
        if (!c.widget && QAccessible::accessibleInterface(c.id))
            ADD_FAILURE() << nom.toStdString() << " : interface gardée pour " << c.qui.toStdString() << " détruit";
}

std::string nomDuCasEntendu(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Registre, NomsEntendus, testing::ValuesIn(ecransDuRegistre()), nomDuCasEntendu);
}
}
