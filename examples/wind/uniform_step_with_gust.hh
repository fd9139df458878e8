// Eight rows of a time series, each repeating the full set of columns, where only time, wind speed
// and gust change. Rows lie in pairs around a change, so linear interpolation gives a 0.1 s step
// and 1 s gust ramps; the sum peaks at 16 m/s.
! An InflowWind uniform wind file (WindType 2): a step from 10 m/s to 14 m/s at 10 s, with a gust of 2 m/s
! from 20 to 25 s on top of it, from 20 deg under a power-law shear of 0.2.
! discon-sim takes horizontal speed + gust speed as the hub-height wind and drops the rest (it says so).
! Time   Wind    Wind   Vert.   Horiz.  Pwr.Law  Lin.Vert  Gust
!        Speed   Dir    Speed   Shear   Vert.Shr Shear     Speed
! (s)    (m/s)   (deg)  (m/s)   (-)     (-)      (-)       (m/s)
  0.0    10.0    20.0   0.0     0.0     0.2      0.0       0.0
 10.0    10.0    20.0   0.0     0.0     0.2      0.0       0.0
 10.1    14.0    20.0   0.0     0.0     0.2      0.0       0.0
 20.0    14.0    20.0   0.0     0.0     0.2      0.0       0.0
 21.0    14.0    20.0   0.0     0.0     0.2      0.0       2.0
 25.0    14.0    20.0   0.0     0.0     0.2      0.0       2.0
 26.0    14.0    20.0   0.0     0.0     0.2      0.0       0.0
 30.0    14.0    20.0   0.0     0.0     0.2      0.0       0.0
