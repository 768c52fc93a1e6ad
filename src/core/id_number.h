#pragma once
// The check of a resident identity-card number that a clerk cannot do by eye: the length, the
// region prefix's shape, a real birth date and the check digit of an 18-digit number (ISO 7064
// MOD 11-2, 'X' or 'x' standing for 10); old 15-digit numbers carry a birth date 19YYMMDD and no
// check digit. A valid number also gives the birth date, gender and age it encodes.
//
// The result is advice only: registers hold old numbers that must stay storable as they are.

#include <QDate>
#include <QString>
#include <QStringView>

struct IdNumberCheck {
    bool valid = false;
    QString reason;    // why the number is wrong, for the clerk; empty when valid
    QDate birth_date;  // set when valid
    QString gender;    // "男" or "女" when valid
    int age = -1;      // whole years on `today`; -1 when not valid

    // The birth date as the registers store it: "yyyy-MM-dd"; empty when not valid.
    QString birth_text() const;
    // The age as text; empty when not valid.
    QString age_text() const;
};

// Surrounding blanks are ignored. `today` defaults to the clock's date (core/clock.h).
IdNumberCheck check_id_number(QStringView number, const QDate& today = QDate());

// The number shortened for messages: its first 6 and last 4 characters around "****" (a
// number of 10 characters or fewer is returned as it is).
QString masked_id_number(QStringView number);
