#pragma once

#include <QObject>
#include <QString>

// The progress of a transfer as a bar on stderr, drawn only when stderr is a
// terminal; 100 ends the bar's line.
class ProgressBar : public QObject
{
    Q_OBJECT

public:
    explicit ProgressBar(QObject* parent = nullptr);

public slots:
    void start(QString text);
    void setValue(int value);

private:
    void draw();

    const bool mEnabled;
    bool mRunning = false;
    QString mText;
    int mValue = 0;
};
