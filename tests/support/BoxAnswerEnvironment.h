#pragma once
// The environment of a start of the real program whose message boxes the preloaded answerer
// (tests/support/boxanswer) writes to standard error and answers.
#include <QProcessEnvironment>
#include <QString>

namespace tamvik_test {

inline QProcessEnvironment BoxAnswerEnvironment(const QString& answerer) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), answerer);
    // In the address-sanitizer build the answerer is loaded before the sanitizer's runtime,
    // which that runtime refuses unless told that the order is meant.
    QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

} // namespace tamvik_test
