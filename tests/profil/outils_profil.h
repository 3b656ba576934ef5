#pragma once
// Helpers of the profile tests: the profile page opened over a signed-in merchant, and a fake
// image picker that hands back a picture of the test's folder.
#include "marchand_de_test.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "profil/profile_screen.h"
#include "components/interrupteur.h"
#include "components/whatsapp_phone_field.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include <QDialog>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QImage>
#include <QPlainTextEdit>

namespace zolt::test {

class AvecProfil : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        prefs().setBool("email_verifie", true);
        attendre(Secrets::ecrire(QString::fromLatin1(secret::motDePasse), QStringLiteral("Adm1n-Kasa")));
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        Canaux::instance().toutRetirer();
        AvecMarchand::TearDown();
    }

    // Pushes the page and waits until its loads have ended.
    ProfileScreen* ouvrirProfil(Fenetre& f)
    {
        auto* p = new ProfileScreen;
        f.nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return !p->etat().chargement; }));
        QCoreApplication::processEvents();
        return p;
    }

    // A click lands where the widget is on screen: the page is scrolled to it first.
    static void cliquer(QWidget* dans, const QString& nom)
    {
        if (auto* b = trouver<QAbstractButton>(dans, nom)) montrer(b);
        test::cliquer(dans, nom);
    }
    static void montrer(QWidget* w)
    {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* zone = qobject_cast<QScrollArea*>(p)) {
                // Towards the middle: a message bar may lie over the bottom of the window.
                zone->ensureWidgetVisible(w, 0, zone->viewport()->height() / 3);
                QCoreApplication::processEvents();
                return;
            }
    }

    static Interrupteur* interrupteur(QWidget* profil, const QString& cle)
    {
        return trouverAffiche<Interrupteur>(profil, QStringLiteral("interrupteur_") + cle);
    }
    static bool visible(QWidget* profil, const QString& nom)
    {
        auto* w = profil->findChild<QWidget*>(nom);
        return w && w->isVisibleTo(profil);
    }
    static void basculer(QWidget* profil, const QString& cle)
    {
        auto* s = interrupteur(profil, cle);
        ASSERT_NE(s, nullptr) << cle.toStdString();
        ASSERT_TRUE(s->isVisibleTo(profil)) << cle.toStdString();
        s->click();
    }

    // A picture of the given colour, written in the test's folder.
    QString image(const QString& nom, QColor couleur = Qt::red, QSize taille = {400, 300})
    {
        QImage i(taille, QImage::Format_RGB32);
        i.fill(couleur);
        const QString chemin = dossier() + '/' + nom;
        i.save(chemin);
        return chemin;
    }
    // The image picker answers with that file (an empty text: cancelled).
    void choisirImage(const QString& chemin)
    {
        Canaux::instance().enregistrer(canal::images, gestionnaireCbor([chemin](const QString& m, const QCborValue&) {
            if (m != QLatin1String("choisir")) return ReponseCanal::echec("methode_inconnue", m);
            return ReponseCanal::succes(chemin.isEmpty() ? QCborValue() : QCborValue(chemin));
        }));
    }
};
}
