/*
 * Sets up what an update test needs around the service singleton. SetUp chooses the installed
 * build and registers fake channel handlers; a test then opens a window, publishes a package on
 * the fake server and drives the service or its widgets. What leaves the service, the opened files
 * and the exit codes, lands in member lists that the test reads afterwards. The application
 * version and the service are shared by the whole process, so TearDown puts the version back.
 */
#pragma once
#include "fixture.h"
#include "components/navigateur.h"
#include "plateforme/canaux.h"
#include "scripts_maj.h"
#include "maj/app_update_service.h"
#include "services/database_service.h"
#include "services/push_service.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCborMap>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>

namespace zolt::test {

// The update tests: installed build 40 (version 1.0.0), a window with the root navigator, a fake
// package handler and a fake device service, and short delays.
class MajTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        _versionAvant = QCoreApplication::applicationVersion();
        installer("1.0.0+40");
        service().setFinProgramme([this](int code) { codesFin.append(code); });
        // The file is read in full during the call, so a test can compare its bytes whatever
        // happens to it later. A file that can't be opened answers with a failure and is not
        // recorded.
        Canaux::instance().enregistrer(canal::ouvrirFichier, gestionnaireCbor([this](const QString& m, const QCborValue& a) {
            if (m != QLatin1String("ouvrir")) return ReponseCanal::echec("methode_inconnue", m);
            const QString chemin = a[QStringLiteral("chemin")].toString();
            QFile f(chemin);
            if (!f.open(QIODevice::ReadOnly)) return ReponseCanal::echec("introuvable", "Fichier introuvable");
            ouverts.append({chemin, f.readAll()});
            // Sampled at the moment of the handover, because the database may be opened again
            // before the test looks.
            baseOuverteALaRemise.append(baseOuverte());
            return ReponseCanal::succes(true);
        }));
        Canaux::instance().enregistrer(canal::appareil, gestionnaireCbor([](const QString& m, const QCborValue&) {
            if (m != QLatin1String("identifiant")) return ReponseCanal::echec("methode_inconnue", m);
            return ReponseCanal::succes(QStringLiteral("0123456789abcdef0123456789abcdef"));
        }));
    }

    void TearDown() override
    {
        // The window goes first, so its widgets are destroyed while the base fixture is still up.
        // From here nav dangles.
        _fenetre.reset();
        ZoltTest::TearDown();
        QCoreApplication::setApplicationVersion(_versionAvant);
    }

    static AppUpdateService& service() { return AppUpdateService::instance(); }

    // The installed build, as the package information reads it.
    void installer(const QString& version)
    {
        // The text is version+build: "1.0.0+40" reads as version 1.0.0, build 40. It is set before
        // the reset, and the exit hook is installed again after it.
        QCoreApplication::setApplicationVersion(version);
        service().reinitialiser();
        service().setFinProgramme([this](int code) { codesFin.append(code); });
    }

    static bool baseOuverte() { return DatabaseService::instance().estOuverte(); }

    // A shown window whose root navigator carries one screen.
    QWidget* fenetre(QSize taille = {800, 600})
    {
        // A second call replaces the window and destroys the previous one with its children;
        // pointers into it are then invalid.
        _fenetre = std::make_unique<QWidget>();
        _fenetre->resize(taille);
        nav = new Navigateur(_fenetre.get());
        nav->resize(taille);
        auto* ecran = new QWidget;
        ecran->setObjectName("EcranDeTest");
        nav->push(ecran);
        Navigateur::setRacine(nav);
        _fenetre->show();
        return _fenetre.get();
    }

    demo::maj::Publication publication(qint64 build, const QString& version, int taille = 4096)
    {
        demo::maj::Publication p;
        p.build = build;
        p.version = version;
        p.paquet = demo::maj::paquetExemple(build, taille);
        return p;
    }
    void publier(const demo::maj::Publication& p) { demo::maj::publier(serveur(), p); }

    QString dossierMaj() const { return dossierDonnees() + "/maj"; }

    // The visible dialog of that name, once it is shown.
    static QDialog* dialogue(const QString& nom, int ms = 3000)
    {
        // Polls until the time is up and returns null if nothing matched, so a short wait can also
        // show that no dialog opened.
        QDialog* trouve = nullptr;
        attendreQue(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == nom && d->isVisible()) trouve = d;
                return trouve != nullptr;
            },
            ms);
        return trouve;
    }

    static void cliquer(QWidget* racine, const QString& nomBouton)
    {
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_NE(racine, nullptr);
        auto* b = racine->findChild<QAbstractButton*>(nomBouton);
        ASSERT_NE(b, nullptr) << nomBouton.toStdString();
        // A disabled button would swallow the click silently and the test would fail much later.
        ASSERT_TRUE(b->isEnabled()) << nomBouton.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static QStringList textes(QWidget* racine)
    {
        QStringList t;
        for (auto* l : racine->findChildren<QLabel*>())
            if (!l->text().isEmpty()) t << l->text();
        return t;
    }

    QWidget* bandeau() const { return service().widgetBandeau(); }
    QString texteBandeau(const QString& nom) const
    {
        // A missing banner, a missing label and an empty label give the same empty text.
        if (!bandeau()) return {};
        auto* l = bandeau()->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
    // Reads the service's state, not the widget; false when there is no banner.
    bool phase(MajPhase p) const { return service().bandeau() && service().bandeau()->phase == p; }

    QList<QPair<QString, QByteArray>> ouverts;   // files handed to the package handler
    // Same index as in ouverts: one entry per file handed over.
    QList<bool> baseOuverteALaRemise;
    QList<int> codesFin;
    // Owned by the window; null until fenetre() has run.
    Navigateur* nav = nullptr;

private:
    std::unique_ptr<QWidget> _fenetre;
    QString _versionAvant;
};
}
