#pragma once
// The yes/no question box and the OK message box (least form: no box is shown yet).
class TDlgYN {
public:
    virtual ~TDlgYN() = default;
    void Update() {}
};

class TDlgOK {
public:
    virtual ~TDlgOK() = default;
    void Update() {}
};
