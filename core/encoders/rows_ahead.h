#pragma once

// Rows of a picture that is still being drawn, top row first. An encoder
// given one asks for rows before it reads them, so it can write the file
// while the rest of the picture is drawn.
class RowsAhead {
public:
    virtual ~RowsAhead() = default;
    // Returns once the first rows rows are in place; false when the picture
    // was dropped and will never be complete, and the encoder should give up.
    virtual bool WaitForRows(int rows) = 0;
    // True once every row is in place.
    virtual bool AllRowsReady() = 0;
};
