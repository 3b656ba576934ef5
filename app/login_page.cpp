/*
 * Builds the two sign-in pages, which share one column, a logo above a title, and differ in class
 * and object name; creerPageConnexion picks one from the portrait flag.
 */
#include "login_page.h"
#include "components/logo.h"
#include <QLabel>
#include <QVBoxLayout>

namespace zolt {

namespace {
void construire(QWidget* w)
{
    auto* l = new QVBoxLayout(w);
    // This stretch and the one after the title split the spare height, so the pair stays
    // vertically centred.
    l->addStretch();
    l->addWidget(new Logo(96, w), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Connexion"), w);
    titre->setAlignment(Qt::AlignCenter);
    l->addWidget(titre);
    l->addStretch();
}
}

LoginPage::LoginPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    construire(this);
}

LoginPageWindows::LoginPageWindows(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginPageWindows"));
    construire(this);
}

QWidget* creerPageConnexion(bool portrait)
{
    if (portrait) return new LoginPage;
    return new LoginPageWindows;
}
}
