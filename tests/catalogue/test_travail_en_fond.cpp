// Work handed to a worker for the import of large sheets: what the worker was given is freed
// there, its value reaches the caller without a copy left behind, and what the caller lets go of
// is freed by a worker too.
#include "fixture.h"
#include "services/travail_en_fond.h"
#include <QThread>
#include <atomic>
#include <memory>

using namespace zolt;
using namespace zolt::test;

namespace {
// A stand-in for a large list: its contents record the thread that frees them.
struct Charge {
    std::shared_ptr<int> contenu;
    bool isEmpty() const { return !contenu; }
};

Charge chargeTemoin(std::atomic<QThread*>& liberePar)
{
    return Charge{std::shared_ptr<int>(new int(42), [&liberePar](int* p) {
        liberePar = QThread::currentThread();
        delete p;
    })};
}

class TravailEnFond : public ZoltTest {};

TEST_F(TravailEnFond, WhatTheWorkerWasGivenIsFreedThereAndItsValueIsMovedOut)
{
    std::atomic<QThread*> liberePar = nullptr;
    Charge donnee = chargeTemoin(liberePar);
    auto travail = calculerEnFond([donnee = std::move(donnee)]() mutable {
        const int lu = *donnee.contenu;
        donnee = {};
        // A value that cannot be copied: it can only have crossed by a move.
        return std::make_unique<int>(lu * 2);
    });
    const std::unique_ptr<int> resultat = attendre(std::move(travail));
    ASSERT_NE(resultat, nullptr);
    EXPECT_EQ(*resultat, 84);
    ASSERT_NE(liberePar.load(), nullptr);
    EXPECT_NE(liberePar.load(), QThread::currentThread());
}

TEST_F(TravailEnFond, TheCallerIsTheOnlyOwnerOfTheValue)
{
    auto travail = calculerEnFond([] { return std::make_shared<QString>(QStringLiteral("lignes")); });
    const std::shared_ptr<QString> resultat = attendre(std::move(travail));
    ASSERT_NE(resultat, nullptr);
    EXPECT_EQ(*resultat, QStringLiteral("lignes"));
    EXPECT_EQ(resultat.use_count(), 1);
}

TEST_F(TravailEnFond, AValueLetGoOfIsFreedByAWorker)
{
    std::atomic<QThread*> liberePar = nullptr;
    Charge donnee = chargeTemoin(liberePar);
    libererEnFond(std::move(donnee));
    EXPECT_TRUE(donnee.isEmpty());
    ASSERT_TRUE(attendreQue([&] { return liberePar.load() != nullptr; }));
    EXPECT_NE(liberePar.load(), QThread::currentThread());
}
}
