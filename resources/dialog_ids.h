/* Template and control numbers shared by horalux.rc and the dialog
   procedures. Plain #defines: windres reads this file too. */
#ifndef HORALUX_DIALOG_IDS_H
#define HORALUX_DIALOG_IDS_H

#define IDD_ALARM 101
#define IDD_FORM 102
#define IDD_DESIGN 103

/* Alarm dialog */
#define IDC_AM 1001
#define IDC_PM 1002
#define IDC_ALARM_ON 1003
#define IDC_ALARM_OFF 1004
#define IDC_HOUR 1006
#define IDC_MINUTE 1007
#define IDC_SECOND 1008
#define IDC_CAPTION 1009

/* Window form dialog: one button per form, Standard first */
#define IDC_FORM_FIRST 1001
#define IDC_FORM_LAST 1005

/* Design dialog: digits upper, lower, none; hands on, off */
#define IDC_DIGITAL_FIRST 1001
#define IDC_DIGITAL_LAST 1003
#define IDC_ANALOG_FIRST 1004
#define IDC_ANALOG_LAST 1005

#endif
