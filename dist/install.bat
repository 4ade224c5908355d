@echo off
rem Installs the touch screen suite. Run it from the drive and directory that
rem hold the suite, with the destination directory: A:  then  INSTALL C:\TOUCH
if "%1"=="" goto usage
if not exist SETUP.EXE goto notsource
if not exist KORIN.EXE goto notsource

rem SETUP checks and creates the destination and writes the batch lines that
rem set SRC_PATH and DEST_PATH; its messages reach the screen on standard error.
set SRC_PATH=
set DEST_PATH=
set TS_BAT=C:\TSSETUP.BAT
if not "%TEMP%"=="" set TS_BAT=%TEMP%\TSSETUP.BAT
SETUP %1 > %TS_BAT%
if errorlevel 1 goto failed
call %TS_BAT%
del %TS_BAT%
if "%DEST_PATH%"=="" goto failed
if "%SRC_PATH%\"=="%DEST_PATH%" goto same

rem COPY of MS-DOS 6.2 asks before it overwrites a file when COPYCMD holds
rem /-Y, and with its output on NUL the question would be hidden: the copies
rem run with /Y, and the user's value comes back after them.
set TS_COPYCMD=%COPYCMD%
set COPYCMD=/Y
set TS_MISSING=
rem Four lines per file (DOSBox's shell has no FOR), each short of the 127
rem characters COMMAND.COM reads. A file counts as arrived only when the
rem source holds it and the destination has it after the copy, so that an
rem old copy left in the destination is not taken for it.
if exist %SRC_PATH%\KORIN.EXE copy %SRC_PATH%\KORIN.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\KORIN.EXE set TS_MISSING=KORIN.EXE
if not exist %DEST_PATH%KORIN.EXE set TS_MISSING=KORIN.EXE
if "%TS_MISSING%"=="KORIN.EXE" echo KORIN.EXE did not arrive.
if exist %SRC_PATH%\TOUCHDIA.EXE copy %SRC_PATH%\TOUCHDIA.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\TOUCHDIA.EXE set TS_MISSING=TOUCHDIA.EXE
if not exist %DEST_PATH%TOUCHDIA.EXE set TS_MISSING=TOUCHDIA.EXE
if "%TS_MISSING%"=="TOUCHDIA.EXE" echo TOUCHDIA.EXE did not arrive.
if exist %SRC_PATH%\NOLDA.EXE copy %SRC_PATH%\NOLDA.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\NOLDA.EXE set TS_MISSING=NOLDA.EXE
if not exist %DEST_PATH%NOLDA.EXE set TS_MISSING=NOLDA.EXE
if "%TS_MISSING%"=="NOLDA.EXE" echo NOLDA.EXE did not arrive.
if exist %SRC_PATH%\PERIX.EXE copy %SRC_PATH%\PERIX.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\PERIX.EXE set TS_MISSING=PERIX.EXE
if not exist %DEST_PATH%PERIX.EXE set TS_MISSING=PERIX.EXE
if "%TS_MISSING%"=="PERIX.EXE" echo PERIX.EXE did not arrive.
if exist %SRC_PATH%\GRUVEN.EXE copy %SRC_PATH%\GRUVEN.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\GRUVEN.EXE set TS_MISSING=GRUVEN.EXE
if not exist %DEST_PATH%GRUVEN.EXE set TS_MISSING=GRUVEN.EXE
if "%TS_MISSING%"=="GRUVEN.EXE" echo GRUVEN.EXE did not arrive.
if exist %SRC_PATH%\SKETO.EXE copy %SRC_PATH%\SKETO.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\SKETO.EXE set TS_MISSING=SKETO.EXE
if not exist %DEST_PATH%SKETO.EXE set TS_MISSING=SKETO.EXE
if "%TS_MISSING%"=="SKETO.EXE" echo SKETO.EXE did not arrive.
if exist %SRC_PATH%\LINZERO.EXE copy %SRC_PATH%\LINZERO.EXE %DEST_PATH% > NUL
if not exist %SRC_PATH%\LINZERO.EXE set TS_MISSING=LINZERO.EXE
if not exist %DEST_PATH%LINZERO.EXE set TS_MISSING=LINZERO.EXE
if "%TS_MISSING%"=="LINZERO.EXE" echo LINZERO.EXE did not arrive.
if exist %SRC_PATH%\README.TXT copy %SRC_PATH%\README.TXT %DEST_PATH% > NUL
if not exist %SRC_PATH%\README.TXT set TS_MISSING=README.TXT
if not exist %DEST_PATH%README.TXT set TS_MISSING=README.TXT
if "%TS_MISSING%"=="README.TXT" echo README.TXT did not arrive.
set COPYCMD=%TS_COPYCMD%
set TS_COPYCMD=
if not "%TS_MISSING%"=="" goto incomplete
echo The touch screen suite is installed in %DEST_PATH%
echo Next: start KORIN, check the panel with TOUCHDIA, then calibrate it
echo (TOUCHDIA, Option menu, Panel Mapping). README.TXT tells more.
goto end

:usage
echo Usage: INSTALL destination     for example: INSTALL C:\TOUCH
echo Run it from the drive and directory that hold INSTALL.BAT and SETUP.EXE.
goto end

:notsource
echo INSTALL must run from the drive and directory that hold the suite:
echo make that drive current (for example A:) and type INSTALL %1
goto end

:failed
if exist %TS_BAT% del %TS_BAT%
echo Installation stopped: nothing was copied.
goto end

:same
echo %DEST_PATH% already holds the suite: nothing to copy.
goto end

:incomplete
echo Installation incomplete: %DEST_PATH% lacks the files named above.

:end
set TS_BAT=
set TS_MISSING=
