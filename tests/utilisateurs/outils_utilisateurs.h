#pragma once
// Helpers of the users and branches tests: a window with the root navigator, a merchant signed
// in as its administrator, widget lookup and clicks, and the messages shown.
#include "components/barre_message.h"
#include "fixture.h"
#include "components/navigateur.h"
#include "scripts_comptes.h"
#include "scripts_succursales.h"
#include "services/database_service.h"
#include "services/push_service.h"
#include "demarrage/reinitialisation.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <memory>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zolt::test {

struct Fenetre {
    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;

    explicit Fenetre(int largeur = 1200, int hauteur = 800)
    {
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(largeur, hauteur);
        nav = new Navigateur(fenetre.get());
        nav->setGeometry(0, 0, largeur, hauteur);
        Navigateur::setRacine(nav);
        fenetre->show();
    }
    ~Fenetre()
    {
        Navigateur::setRacine(nullptr);
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString route() const { return nav->nomCourant(); }
    QWidget* courant() const { return nav->courant(); }
    QStringList messages() const { return BarreMessage::textesVisibles(fenetre.get()); }
    bool aAffiche(const QString& texte) const { return messages().contains(texte); }
    // The sheet or overlay of that name laid over the window, when shown.
    template <typename T = QWidget>
    T* superpose(const QString& nom) const
    {
        for (auto* w : fenetre->findChildren<T*>(nom))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

template <typename T = QWidget>
T* trouver(QWidget* dans, const QString& nom)
{
    return dans ? dans->findChild<T*>(nom) : nullptr;
}

// A widget of that name that was not hidden on purpose (a new one is shown on the next turn).
template <typename T = QWidget>
T* trouverAffiche(QWidget* dans, const QString& nom)
{
    if (!dans) return nullptr;
    for (T* w : dans->findChildren<T*>(nom))
        if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) return w;
    return nullptr;
}

// A dialog open now (dialogs are top-level windows).
template <typename T = QWidget>
T* dialogue(const QString& nom)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nom && w->isVisible())
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

inline void saisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* e = trouver<QLineEdit>(dans, nom);
    ASSERT_NE(e, nullptr) << nom.toStdString();
    e->clear();
    // Key simulation knows only ASCII; other text is inserted as typed text is.
    bool ascii = true;
    for (const QChar c : texte) ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, texte);
    else
        e->insert(texte);
}

inline void cliquer(QWidget* dans, const QString& nom)
{
    auto* b = trouver<QAbstractButton>(dans, nom);
    ASSERT_NE(b, nullptr) << nom.toStdString();
    // A widget just added to a shown screen appears on the next turn of the event loop.
    for (int i = 0; i < 100 && !b->isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(b->isVisible()) << nom.toStdString();
    ASSERT_TRUE(b->isEnabled()) << nom.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void choisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* c = trouver<QComboBox>(dans, nom);
    ASSERT_NE(c, nullptr) << nom.toStdString();
    const int i = c->findText(texte);
    ASSERT_GE(i, 0) << texte.toStdString();
    c->setCurrentIndex(i);
}

// Triggers the entry of a tool button's menu (a menu cannot be driven by clicks offscreen).
inline void entreeMenu(QWidget* dans, const QString& bouton, const QString& action)
{
    auto* b = trouver<QToolButton>(dans, bouton);
    ASSERT_NE(b, nullptr) << bouton.toStdString();
    ASSERT_TRUE(b->isVisible()) << bouton.toStdString();
    ASSERT_NE(b->menu(), nullptr);
    QAction* a = b->menu()->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action.toStdString();
    a->trigger();
}

inline bool aEntreeMenu(QWidget* dans, const QString& bouton, const QString& action)
{
    auto* b = trouver<QToolButton>(dans, bouton);
    return b && b->menu() && b->menu()->findChild<QAction*>(action);
}

// Taps the row of a sheet's list whose text contains the words.
inline void toucherLigne(QListWidget* liste, const QString& mots)
{
    ASSERT_NE(liste, nullptr);
    QCoreApplication::processEvents();
    for (int i = 0; i < liste->count(); ++i) {
        if (liste->item(i)->text().contains(mots)) {
            liste->scrollToItem(liste->item(i));
            const QRect r = liste->visualItemRect(liste->item(i));
            ASSERT_FALSE(r.isEmpty()) << mots.toStdString();
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
    }
    FAIL() << "ligne absente : " << mots.toStdString();
}

// A merchant registered on the demo server, signed in on this device as its administrator.
class AvecMarchand : public ZoltTest {
protected:
    QJsonObject compte;
    QString idm, idsuc;

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        compte = demo::comptes::creer(serveur(),
                                      {{"nom", "Kasa Mbuyi"}, {"email", "kasa@boutique.cd"}, {"entreprise", "Boutique Kasa"},
                                       {"secteur", "VENTE EN GROS ET DETAIL"}, {"telephone", "0812345678"}, {"devise", "USD"}},
                                      QStringLiteral("Adm1n-Kasa"));
        idm = compte.value("idm").toVariant().toString();
        idsuc = compte.value("idsuc").toVariant().toString();
        auto& p = prefs();
        p.setString("email", "kasa@boutique.cd");
        p.setString("idm", idm);
        p.setString("idsuc", idsuc);
        p.setString("nomsuccursale", "Principale");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
    }

    // Hashing passwords is slow on purpose, and the suite runs in parallel: wait generously.
    static bool attendreQue(const std::function<bool()>& condition, int ms = 20000) { return ZoltTest::attendreQue(condition, ms); }

    // The program ends and starts again on the same folders: every service is made afresh.
    void redemarrer()
    {
        reinitialiserServices();
        ouvrirBase();
    }

    // The users the demo server received in its last upload of this action.
    QJsonArray dernierEnvoi(const QString& action = QStringLiteral("sync_batch"))
    {
        const auto reqs = serveur().requetesVers(QStringLiteral("/zolt/mob/api_utilisateurs_mobile.php"));
        for (auto it = reqs.crbegin(); it != reqs.crend(); ++it)
            if (it->champ("action") == action) return QJsonDocument::fromJson(it->champ("users").toUtf8()).array();
        return {};
    }
};
}
