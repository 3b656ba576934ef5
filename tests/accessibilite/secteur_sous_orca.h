#pragma once
// A sector's screens as a screen reader's user meets them: Orca listening beside the program
// (pont.sh starts it), alone with it while the case runs, in a window made active as a person's
// is, the keyboard moved as Tab moves it and each move heard before the next. Without the bridge
// or without Orca, the case is skipped.
#include "arbre_accessible.h"
#include "orca_entendu.h"
#include "secteur_test.h"
#include "services/database_service.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace zolt::test {

// Skips the case without the bridge or without Orca, and fails it when Orca is not listening:
// the caller's SetUp returns then (IsSkipped(), HasFatalFailure()).
inline void exigerOrca()
{
    if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
    if (qEnvironmentVariable("ZOLT_PONT_ORCA").isEmpty()) GTEST_SKIP() << "sans Orca (paquet orca absent)";
    ASSERT_TRUE(orca::actif()) << "Orca ne s'est pas mis à l'écoute : " << qEnvironmentVariable("ZOLT_PONT_ORCA").toStdString();
    ASSERT_TRUE(orca::sourd().isEmpty()) << orca::sourd().toStdString();
}

class OrcaEntend : public SecteurTest {
protected:
    // Orca alone beside the program: the walk of the tree waits while the case runs.
    std::unique_ptr<orca::SeulAvecOrca> seul;
    void SetUp() override
    {
        exigerOrca();
        if (IsSkipped() || HasFatalFailure()) return;
        seul = std::make_unique<orca::SeulAvecOrca>();
    }
    void TearDown() override
    {
        // Skipped, or Orca not listening: the case set nothing up.
        if (!seul) return;
        pont::surEcran(QStringLiteral("fermeture de la fenêtre après ") + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        SecteurTest::TearDown();
        seul.reset();
    }
    // The merchant of sector `secteur`, in Congolese francs unless `autres` (preferences of its
    // own, in place of the usual ones or beside them) says otherwise.
    void ouvrirSecteur(const QString& secteur, const QList<QPair<QString, QString>>& autres = {})
    {
        ZoltTest::SetUp();
        QList<QPair<QString, QString>> preferences{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                                                   {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"}, {"secteur", secteur}};
        for (const auto& autre : autres) {
            auto p = std::find_if(preferences.begin(), preferences.end(), [&](const auto& q) { return q.first == autre.first; });
            if (p != preferences.end()) p->second = autre.second;
            else preferences.append(autre);
        }
        preparerSecteur(preferences, 0);
        // The merchant's address is confirmed: its confirmation dialog, opened a moment after a
        // home shows, would take the keyboard in the middle of a case.
        prefs().setBool(QStringLiteral("email_verifie"), true);
    }
    // The window a person works in, active: Orca speaks for the active window only. `premier`,
    // when given, is the screen it shows as it becomes active.
    void fenetreActive(int largeur = 1280, QWidget* premier = nullptr)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        f->fenetre->setWindowTitle(QStringLiteral("ZOLT"));
        if (premier) f->nav->push(premier);
        const int avant = int(orca::paroles().size());
        ASSERT_TRUE(pont::rendreActive(f->fenetre.get()));
        // Orca says the window it sees become active, a moment later: words a case reads come
        // after those.
        orca::laisserDire(QStringLiteral("ZOLT"), avant);
        orca::attendreSilence();
    }
    static void ligne(const QString& table, QVariantMap l)
    {
        if (!l.contains("idm")) l.insert("idm", "M1");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("status")) l.insert("status", "0");
        DatabaseService::instance().insert(table, l);
    }
    // A visible button showing that text.
    QAbstractButton* bouton(const QString& texte) const
    {
        for (QAbstractButton* b : f->fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && sansMarques(b->text()) == texte) return b;
        return nullptr;
    }
    // The name the bridge gives the control: the words that say it.
    static QString nomAccessible(QWidget* w)
    {
        QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return a ? a->text(QAccessible::Name) : QString();
    }
    // The keyboard brought to the control, as Tab brings it there, Orca then silent: it has
    // caught up before the next key.
    static void focaliser(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        orca::attendreSilence();
    }
    // The keyboard brought to the control, and what Orca said of it once it has (or once it has
    // read the move without naming it), Orca then silent, as its user waits to hear where they
    // are before the next key. A control that has the keyboard already (a screen gives it to its
    // first control) is left and reached again, as Tab and Shift+Tab do. Orca may still be saying
    // what came before (the window it has just seen become active): its first words after the
    // move are not always about the control, the words that name it are.
    static QString allerA(QWidget* w)
    {
        if (QApplication::focusWidget() == w) {
            w->clearFocus();
            orca::attendreSilence();
        }
        const int avant = int(orca::paroles().size());
        w->setFocus(Qt::TabFocusReason);
        orca::laisserDire(nomAccessible(w), avant);
        orca::attendreSilence();
        return orca::ditDepuis(avant);
    }
};
}
